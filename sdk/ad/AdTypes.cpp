/*
 * Turns an ad event into its log text by using the enum's value as an index into a fixed table.
 */
#include "sdk/ad/AdTypes.h"

namespace SDK::Ad {

const char* Name(InterstitialAdEvent event) {
    // The order must follow the enum's values, the only link between the two: Interstitial_Closed
    // is 3 and takes the fourth text.
    static constexpr const char* kNames[] = {
        "Interstitial_Load",      "Interstitial_Show",         "Interstitial_Loaded",
        "Interstitial_Closed",    "Interstitial_FailedToLoad", "Interstitial_Opening",
        "Interstitial_PaidEvent", "Interstitial_FailedToShow", "Interstitial_DidRecordImpression"};
    return kNames[static_cast<int>(event)];
}

const char* Name(RewardedAdEvent event) {
    static constexpr const char* kNames[] = {"RewardedAd_Load",
                                             "RewardedAd_OutTime",
                                             "RewardedAd_Show",
                                             "RewardedAd_Loaded",
                                             "RewardedAd_Closed",
                                             "RewardedAd_FailedToShow",
                                             "RewardedAd_FailedToLoad",
                                             "RewardedAd_Opening",
                                             "RewardedAd_PaidEvent",
                                             "RewardedAd_UserEarnedReward",
                                             "RewardedAd_DidRecordImpression"};
    // The index is used unchecked, so event must be one of the declared values, 0 to 10. In this
    // enum FailedToShow (5) comes before FailedToLoad (6), the reverse of the interstitial one.
    return kNames[static_cast<int>(event)];
}

}  // namespace SDK::Ad

/*
 * Answers each id by handing its test and release constants to Pick, which looks at IsTest at that
 * moment, so ids read before and after the settings load can come from different sets.
 */
#include "sdk/config/SDKConfig.h"

namespace SDK::Config {

// Both sets hold the same package name, so IsTest does not change this answer.
std::string SDKConfig::PackageName() {
    return Pick(t_PackageName, r_PackageName);
}
std::string SDKConfig::AppID() {
    return Pick(t_Appid, r_Appid);
}
std::string SDKConfig::BannerID() {
    return Pick(t_BannerID, r_BannerID);
}
std::string SDKConfig::InterstitialAdID1() {
    return Pick(t_InterstitialAdID1, r_InterstitialAdID1);
}
std::string SDKConfig::InterstitialAdID2() {
    return Pick(t_InterstitialAdID2, r_InterstitialAdID2);
}
std::string SDKConfig::InterstitialAdID3() {
    return Pick(t_InterstitialAdID3, r_InterstitialAdID3);
}
std::string SDKConfig::InterstitialAdID4() {
    return Pick(t_InterstitialAdID4, r_InterstitialAdID4);
}
std::string SDKConfig::InterstitialAdID5() {
    return Pick(t_InterstitialAdID5, r_InterstitialAdID5);
}
// The five release ids differ, but the five test ids are one and the same, so with the test set an
// id does not tell which position it belongs to.
std::string SDKConfig::RewardedAdID1() {
    return Pick(t_RewardedAdID1, r_RewardedAdID1);
}
std::string SDKConfig::RewardedAdID2() {
    return Pick(t_RewardedAdID2, r_RewardedAdID2);
}
std::string SDKConfig::RewardedAdID3() {
    return Pick(t_RewardedAdID3, r_RewardedAdID3);
}
std::string SDKConfig::RewardedAdID4() {
    return Pick(t_RewardedAdID4, r_RewardedAdID4);
}
std::string SDKConfig::RewardedAdID5() {
    return Pick(t_RewardedAdID5, r_RewardedAdID5);
}

}  // namespace SDK::Config

#pragma once
// The app's package id, page addresses and two sets of ad-unit ids: the test set (the ad
// network's published sample units) and the release set. IsTest picks the set each time a getter
// is read; nothing is cached.

#include <string>
#include <string_view>

namespace SDK::Config {

class SDKConfig {
  public:
    SDKConfig() = delete;

    // Set from "appconfig.json" ("IsTestAd"); until then the test set answers.
    static inline bool IsTest = true;

    static std::string PackageName();
    static std::string AppID();
    static std::string BannerID();
    static std::string InterstitialAdID1();
    static std::string InterstitialAdID2();
    static std::string InterstitialAdID3();
    static std::string InterstitialAdID4();
    static std::string InterstitialAdID5();
    static std::string RewardedAdID1();
    static std::string RewardedAdID2();
    static std::string RewardedAdID3();
    static std::string RewardedAdID4();
    static std::string RewardedAdID5();

    // Pages opened in the system browser: the app's social page and its one legal document.
    static constexpr std::string_view Url_SocialPage = "https://social.velkro.example/lostmere";
    static constexpr std::string_view Url_Privacy =
        "https://legal.velkro.example/lostmere/terms.html#privacy";
    static constexpr std::string_view Url_TermsOfService =
        "https://legal.velkro.example/lostmere/terms.html#terms";

    // Release set. The application id and the units belong to the maker's ad-network account;
    // these are placeholders until the app is published.
    static constexpr std::string_view r_PackageName = "com.velkro.lostmere";
    static constexpr std::string_view r_Appid = "ca-app-pub-0000000000000000~1000000000";
    static constexpr std::string_view r_BannerID = "ca-app-pub-0000000000000000/1000000001";
    static constexpr std::string_view r_InterstitialAdID1 =
        "ca-app-pub-0000000000000000/1000000002";
    static constexpr std::string_view r_InterstitialAdID2 =
        "ca-app-pub-0000000000000000/1000000003";
    // Positions 3 to 5 share one unit.
    static constexpr std::string_view r_InterstitialAdID3 =
        "ca-app-pub-0000000000000000/1000000004";
    static constexpr std::string_view r_InterstitialAdID4 =
        "ca-app-pub-0000000000000000/1000000004";
    static constexpr std::string_view r_InterstitialAdID5 =
        "ca-app-pub-0000000000000000/1000000004";
    static constexpr std::string_view r_RewardedAdID1 = "ca-app-pub-0000000000000000/1000000005";
    static constexpr std::string_view r_RewardedAdID2 = "ca-app-pub-0000000000000000/1000000006";
    static constexpr std::string_view r_RewardedAdID3 = "ca-app-pub-0000000000000000/1000000007";
    static constexpr std::string_view r_RewardedAdID4 = "ca-app-pub-0000000000000000/1000000008";
    static constexpr std::string_view r_RewardedAdID5 = "ca-app-pub-0000000000000000/1000000009";

    // Test set: the maker's test application id and the ad network's sample units.
    static constexpr std::string_view t_PackageName = "com.velkro.lostmere";
    static constexpr std::string_view t_Appid = "ca-app-pub-0000000000000000~2000000000";
    static constexpr std::string_view t_BannerID = "ca-app-pub-3940256099942544/6300978111";
    static constexpr std::string_view t_InterstitialAdID1 =
        "ca-app-pub-3940256099942544/1033173712";
    static constexpr std::string_view t_InterstitialAdID2 =
        "ca-app-pub-3940256099942544/1033173712";
    static constexpr std::string_view t_InterstitialAdID3 =
        "ca-app-pub-3940256099942544/1033173712";
    static constexpr std::string_view t_InterstitialAdID4 =
        "ca-app-pub-3940256099942544/1033173712";
    static constexpr std::string_view t_InterstitialAdID5 =
        "ca-app-pub-3940256099942544/1033173712";
    static constexpr std::string_view t_RewardedAdID1 = "ca-app-pub-3940256099942544/5224354917";
    static constexpr std::string_view t_RewardedAdID2 = "ca-app-pub-3940256099942544/5224354917";
    static constexpr std::string_view t_RewardedAdID3 = "ca-app-pub-3940256099942544/5224354917";
    static constexpr std::string_view t_RewardedAdID4 = "ca-app-pub-3940256099942544/5224354917";
    static constexpr std::string_view t_RewardedAdID5 = "ca-app-pub-3940256099942544/5224354917";

  private:
    static std::string Pick(std::string_view test, std::string_view release) {
        return std::string(IsTest ? test : release);
    }
};

}  // namespace SDK::Config

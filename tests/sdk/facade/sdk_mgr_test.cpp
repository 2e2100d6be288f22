/*
 * Checks the SDKMgr facade on a simulated phone: how its one instance is made or found, how it
 * takes its settings, and where its forwards end up. The facade loads "appconfig.json" as it comes
 * up, so a test that needs other settings writes them before that. What reaches Android is read
 * back from the records of AndroidRuntime, and opened pages from engine::Device. A derived fixture
 * repeats the set-up as an iPhone to show that StartUpGame depends on the platform.
 */
#include "sdk/SDKMgr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/java.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/template.h"
#include "sdk/common/GameTools.h"
#include "sdk/config/SDKConfig.h"
#include "sdk/config/sdk_config_fixture.h"
#include "sdk/tools/SdkTools.h"
#include "sdk/tools/forget_java_objects.h"

namespace {

using sdk_test::ForgetJavaObjects;

using engine::AndroidRuntime;
using SDK::SDKMgr;
using SDK::Config::SDKConfig;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An Android phone whose app package holds the test's "appconfig.json", and a running engine.
class SdkMgrTest : public ::testing::Test {
  protected:
    // The tool classes keep their Java objects in statics that outlive a test, so both are reset
    // for the new device. The settings are written here so that they are in place before a test
    // body makes a facade.
    explicit SdkMgrTest(engine::PlatformKind platform = engine::PlatformKind::Android)
        : package_(platform) {
        ForgetJavaObjects<SDK::Tools::SdkTools>();
        ForgetJavaObjects<SDK::Common::GameTools>();
        package_.Write("appconfig.json", R"({"AdLoadCD": 30, "IsShowBanner": true})");
    }

    // A scene object carrying a facade, as a scene holding its own copy would bring it.
    static engine::Ref<SDKMgr> FacadeInScene(const std::string& name) {
        // The name is pasted into the JSON text as it is, so it must hold no quotes or
        // backslashes. The new object is instantiated at once, and its facade is returned.
        const auto made = engine::Template::Parse(
            name, R"({"name": ")" + name + R"(", "components": [{"type": "SDKMgr"}]})");
        return engine::Instantiate(*made)->GetComponent<SDKMgr>();
    }

    sdk_test::SdkSwitchesGuard switches_;
    sdk_test::PackageDevice package_;
    engine::ScopedLogCapture log_;
    engine::Engine engine_;
};

TEST_F(SdkMgrTest, InstanceMakesOneFacadeOnASurvivingObjectAndLoadsTheSettingsIntoIt) {
    const engine::Ref<SDKMgr> facade = SDKMgr::Instance();
    ASSERT_TRUE(facade);
    EXPECT_EQ(SDKMgr::Instance(), facade);
    EXPECT_EQ(facade->gameObject().name(), "SDKMgr");
    EXPECT_EQ(facade->m_AdLoadCD, 30);
    EXPECT_TRUE(facade->IsShowBanner);
    // These three fields do not occur in the file and keep their defaults of false, 5 and 10,
    // beside the 30 and true that the file sets.
    EXPECT_FALSE(facade->TestDevice);
    EXPECT_EQ(facade->m_RewardTimeOut, 5);
    EXPECT_EQ(facade->m_AdFirstLoadCD, 10);

    // Replacing the scenes would take an ordinary object with them. The step lets any pending
    // destruction happen before the reference is tested.
    engine_.ReplaceLoadedScenes("next");
    engine_.Step(0.1);
    EXPECT_TRUE(facade);
    EXPECT_EQ(SDKMgr::Instance(), facade);
}

TEST_F(SdkMgrTest, ASettingsFileWithoutARecordLeavesTheFacadeItsDefaults) {
    // Replaces the fixture's settings while no facade exists yet. An empty text holds no record,
    // so the default of 60 stays in place of 30, and this is not logged as a problem.
    package_.Write("appconfig.json", "");
    const engine::Ref<SDKMgr> facade = SDKMgr::Instance();
    EXPECT_EQ(facade->m_AdLoadCD, 60);
    EXPECT_FALSE(facade->IsShowBanner);
    EXPECT_THAT(log_.lines(), IsEmpty());
}

TEST_F(SdkMgrTest, ASecondFacadeRemovesItsOwnObjectAndTheFirstKeepsItsSettings) {
    const engine::Ref<SDKMgr> first = FacadeInScene("First");
    ASSERT_EQ(SDKMgr::Instance(), first);
    // The object was made as "First", so the facade has renamed it.
    EXPECT_EQ(first->gameObject().name(), "SDKMgr");

    // Different values make an overwrite visible: had the second facade loaded them into the
    // first, m_AdLoadCD would read 99 and not 30.
    package_.Write("appconfig.json", R"({"AdLoadCD": 99, "IsShowBanner": false})");
    const engine::Ref<SDKMgr> second = FacadeInScene("Second");
    // The second object's removal is checked after a step, when its reference must read as empty.
    engine_.Step(0.1);

    EXPECT_FALSE(second) << "the second facade's object is destroyed";
    EXPECT_FALSE(engine::GameObject::Find("Second"));
    ASSERT_TRUE(first);
    EXPECT_EQ(SDKMgr::Instance(), first);
    EXPECT_EQ(first->m_AdLoadCD, 30);
    EXPECT_TRUE(first->IsShowBanner);
}

TEST_F(SdkMgrTest, AFacadeInTheFirstSceneIsTheOneInstanceFinds) {
    const engine::Ref<SDKMgr> inScene = FacadeInScene("Boot");
    EXPECT_EQ(SDKMgr::Instance(), inScene);
    // The settings are loaded for a facade that came with a scene as well, not just for one that
    // Instance() makes.
    EXPECT_EQ(inScene->m_AdLoadCD, 30);
}

TEST_F(SdkMgrTest, TheStorePageIsTheAppsOwnOrTheNamedPackages) {
    SDKMgr::RateGame();
    SDKMgr::OpenChanel("com.example.other");

    const auto started = AndroidRuntime::startedActivities();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].data, "market://details?id=com.velkro.lostmere");
    EXPECT_EQ(started[1].data, "market://details?id=com.example.other");
}

TEST_F(SdkMgrTest, SharingToastsAndVibrationsReachTheAndroidSide) {
    SDKMgr::ShareOther("Come and play");
    SDKMgr::SDKSendMessage("Just this");
    SDKMgr::ShowTost("Saved");
    SDKMgr::Vibrator(-3);

    const auto started = AndroidRuntime::startedActivities();
    ASSERT_EQ(started.size(), 2u);
    // What is started is a chooser, and the intent with the text is its target. ShareOther adds a
    // line break, a blank and the app's store address to the text, while SDKSendMessage passes the
    // text alone.
    ASSERT_TRUE(started[0].target);
    EXPECT_EQ(started[0].target->Extra("android.intent.extra.TEXT"),
              "Come and play\n " + std::string(SDK::Tools::SdkTools::Url_StoreDetails) +
                  "com.velkro.lostmere");
    ASSERT_TRUE(started[1].target);
    EXPECT_EQ(started[1].target->Extra("android.intent.extra.TEXT"), "Just this");
    ASSERT_EQ(AndroidRuntime::toasts().size(), 1u);
    EXPECT_EQ(AndroidRuntime::toasts()[0].text, "Saved");
    ASSERT_EQ(AndroidRuntime::vibrations().size(), 1u);
    EXPECT_EQ(AndroidRuntime::vibrations()[0].time, -3) << "the time is passed on unchanged";
}

TEST_F(SdkMgrTest, TheSocialAndLegalPagesOpenInTheBrowser) {
    SDKMgr::OpenSocialPage();
    SDKMgr::ShowPrivacy();
    SDKMgr::ShowTermsOfService();

    EXPECT_THAT(
        engine::Device::openedURLs(),
        ElementsAre(std::string(SDKConfig::Url_SocialPage), std::string(SDKConfig::Url_Privacy),
                    std::string(SDKConfig::Url_TermsOfService)));
    EXPECT_TRUE(SDKConfig::Url_Privacy.ends_with("#privacy"));
    EXPECT_TRUE(SDKConfig::Url_TermsOfService.ends_with("#terms"));
    EXPECT_EQ(SDKConfig::Url_Privacy.substr(0, SDKConfig::Url_Privacy.find('#')),
              SDKConfig::Url_TermsOfService.substr(0, SDKConfig::Url_TermsOfService.find('#')))
        << "both address one document";
}

TEST_F(SdkMgrTest, DataFilesAreAddressedInsideTheAppPackage) {
    // The address joins the package's path and the entry's path inside it with "!/", and the file
    // is placed under "assets/". The test writes no such file, so the path is built without asking
    // whether it exists.
    EXPECT_EQ(
        SDKMgr::GetDataFilePath("Video/startani.mp4"),
        "jar:file://" + engine::Device::profile().appPackagePath + "!/assets/Video/startani.mp4");
}

TEST_F(SdkMgrTest, ConsentReadsTrueOnlyForTheStoredOneAndIsNeverCleared) {
    constexpr auto key = SDKMgr::kAgreePrivacyKey;
    EXPECT_FALSE(SDKMgr::AgreePrivacy()) << "missing";

    // Storing happens for true alone. That is also why the false at the end of this test cannot
    // take back a consent given before.
    SDKMgr::SetAgreePrivacy(false);
    EXPECT_FALSE(engine::Settings::HasKey(key)) << "writing false stores nothing";

    // Exactly 1 counts as consent, so neither 0 nor another non-zero number such as 2 or -1 does.
    for (const auto& [stored, agreed] : {std::pair{0, false}, {2, false}, {-1, false}}) {
        engine::Settings::SetInt(key, stored);
        EXPECT_EQ(SDKMgr::AgreePrivacy(), agreed) << stored;
    }
    // Puts a text under the same key, to show that the stored type matters as well as the content.
    engine::Settings::SetString(key, "1");
    EXPECT_FALSE(SDKMgr::AgreePrivacy()) << "a text is not the integer 1";

    SDKMgr::SetAgreePrivacy(true);
    EXPECT_EQ(engine::Settings::GetInt(key), 1);
    EXPECT_TRUE(SDKMgr::AgreePrivacy());
    SDKMgr::SetAgreePrivacy(false);
    EXPECT_TRUE(SDKMgr::AgreePrivacy());
}

TEST_F(SdkMgrTest, StartUpRunsTheActionAtOnceAndAnEmptyOneIsNothing) {
    int runs = 0;
    // No engine step follows, so the action has to have run by the time the call returns.
    SDKMgr::StartUpGame([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // Calling an empty std::function throws std::bad_function_call, so StartUpGame has to test for
    // one before it calls.
    EXPECT_NO_THROW(SDKMgr::StartUpGame({}));
}

// Passes another platform to the base constructor and otherwise keeps its whole set-up, settings
// and Java resets included.
class SdkMgrOnIPhoneTest : public SdkMgrTest {
  protected:
    SdkMgrOnIPhoneTest() : SdkMgrTest(engine::PlatformKind::IPhone) {}
};

TEST_F(SdkMgrOnIPhoneTest, StartUpRunsNothing) {
    int runs = 0;
    SDKMgr::StartUpGame([&] { ++runs; });
    EXPECT_EQ(runs, 0);
}

}  // namespace

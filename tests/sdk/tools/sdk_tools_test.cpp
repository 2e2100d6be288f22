/*
 * Checks SdkTools against a simulated Android runtime that records Java calls in a journal, and
 * against platforms where that journal must stay empty. Tests look at outcomes such as intents,
 * toasts and opened addresses, and in places at the exact journal, where "#1", "#2" and so on
 * number the Java objects in the order they come up. The tools cache Java objects in statics, so
 * the fixture forgets them before each test. FailMember makes a Java member throw, which separates
 * the errors that are logged from those that reach the caller.
 */
#include "sdk/tools/SdkTools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/common/GameTools.h"
#include "platform/device.h"
#include "platform/java.h"
#include "platform/log.h"
#include "sdk/common/GameTools.h"
#include "sdk/tools/forget_java_objects.h"

namespace {

using sdk_test::ForgetJavaObjects;

using engine::AndroidRuntime;
using engine::PlatformKind;
using SDK::Tools::SdkTools;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Not ASCII, so the checks of the share subject also show that such text passes through the bridge
// unharmed.
constexpr const char* kProductName = "迷途之境";
constexpr const char* kOwnPackage = "com.example.game";
constexpr const char* kOtherPackage = "com.example.other";
// The journal line for reading the current activity. How often it occurs in a journal tells how
// often the activity was asked for.
constexpr const char* kActivity = "org.engine.player.PlayerActivity.currentActivity";
// The flag for a new task, which the share journal below shows in decimal as 268435456.
constexpr std::int32_t kNewTask = 0x10000000;

// The product name and package id set here are what the share subject and the restarted package
// are compared with later.
engine::DeviceProfile DeviceOn(PlatformKind platform) {
    engine::DeviceProfile profile;
    profile.platform = platform;
    profile.desktopDevelopmentRun = engine::IsEditor(platform);
    profile.productName = kProductName;
    profile.packageId = kOwnPackage;
    return profile;
}

// A fresh Android phone, with the tools' Java objects not yet requested.
class SdkToolsTest : public ::testing::Test {
  protected:
    // Three classes hold Java objects of their own. One left over from an earlier test would keep
    // a class from asking this device again and would shift the numbers in the journal.
    explicit SdkToolsTest(PlatformKind platform = PlatformKind::Android)
        : device_(DeviceOn(platform)) {
        ForgetJavaObjects<SdkTools>();
        ForgetJavaObjects<GameTools>();
        ForgetJavaObjects<SDK::Common::GameTools>();
    }

    // Reports any count but one and still returns. With nothing started it gives an empty intent,
    // since front() on an empty list is undefined behaviour.
    static AndroidRuntime::Intent OnlyStartedActivity() {
        const auto started = AndroidRuntime::startedActivities();
        EXPECT_EQ(started.size(), 1u);
        return started.empty() ? AndroidRuntime::Intent{} : started.front();
    }

    engine::ScopedLogCapture log_;

  private:
    engine::ScopedDevice device_;
};

TEST_F(SdkToolsTest, ToastsAndVibrationsShareOneToolObjectAndTheActivityReadOnce) {
    SdkTools::ShowTost("Saved");
    SdkTools::ShowTost("Saved again");
    SdkTools::Vibrator(250);

    EXPECT_TRUE(SdkTools::s_Init);
    EXPECT_EQ(AndroidRuntime::toolObjects(), 1);
    const std::uint64_t activity = AndroidRuntime::activityId();
    ASSERT_EQ(AndroidRuntime::toasts().size(), 2u);
    EXPECT_EQ(AndroidRuntime::toasts()[0].text, "Saved");
    EXPECT_EQ(AndroidRuntime::toasts()[1].text, "Saved again");
    EXPECT_EQ(AndroidRuntime::toasts()[1].activityId, activity);
    ASSERT_EQ(AndroidRuntime::vibrations().size(), 1u);
    EXPECT_EQ(AndroidRuntime::vibrations()[0].time, 250);
    EXPECT_EQ(AndroidRuntime::vibrations()[0].activityId, activity);
    // The activity is read once and becomes #1, the tool object is made once and becomes #2, and
    // three calls then use the same pair.
    EXPECT_THAT(AndroidRuntime::journalLines(),
                ElementsAre(kActivity, "new com.qo.apptool.tool#2()",
                            "com.qo.apptool.tool#2.showToast(org.engine.player.PlayerActivity#1, "
                            "\"Saved\")",
                            "com.qo.apptool.tool#2.showToast(org.engine.player.PlayerActivity#1, "
                            "\"Saved again\")",
                            "com.qo.apptool.tool#2.setVibrator(org.engine.player.PlayerActivity#1, "
                            "250)"));
}

TEST_F(SdkToolsTest, AToolClassThatFailsToLoadReachesTheCallerAndIsNotRequestedAgain) {
    // "<init>" is the constructor's name in Java, so the failure comes while the tool object is
    // being made.
    AndroidRuntime::FailMember("com.qo.apptool.tool", "<init>", "java.lang.ClassNotFoundException",
                               "com.qo.apptool.tool");
    EXPECT_THROW(SdkTools::ShowTost("first"), engine::JavaException);
    // Set although the construction failed, which is what keeps later calls from trying it again.
    EXPECT_TRUE(SdkTools::s_Init);
    // The tool object stays null: the next toast fails on it without a second construction.
    EXPECT_THROW(SdkTools::Vibrator(10), engine::JavaException);
    // Both calls together leave two entries; another attempt at the construction would add to
    // them.
    EXPECT_EQ(AndroidRuntime::journalLines().size(), 2u);
    EXPECT_THAT(AndroidRuntime::toasts(), IsEmpty());
}

TEST_F(SdkToolsTest, TheStorePageOpensInTheStoreAppWhenItIsInstalled) {
    SdkTools::OpenChanel(kOtherPackage);

    const AndroidRuntime::Intent intent = OnlyStartedActivity();
    EXPECT_EQ(intent.action, "android.intent.action.VIEW");
    // Naming the package directs the intent to the store app alone and not to other apps that
    // accept market addresses.
    EXPECT_EQ(intent.packageName, "com.android.vending");
    EXPECT_EQ(intent.data, "market://details?id=com.example.other");
    EXPECT_THAT(engine::Device::openedURLs(), IsEmpty());
    // The launch intent looked up first only answers whether the store app is there. It takes
    // number 3 and is not started; the intent that opens the page is a new one, #4. The activity
    // is read twice, for the check and for the start, and keeps its number 1 because it is the
    // same object.
    EXPECT_THAT(
        AndroidRuntime::journalLines(),
        ElementsAre(kActivity, "org.engine.player.PlayerActivity#1.getPackageManager()",
                    "android.content.pm.PackageManager#2.getLaunchIntentForPackage(\"com.android."
                    "vending\")",
                    "new android.content.Intent#4()", "android.content.Intent.ACTION_VIEW",
                    "android.content.Intent#4.setAction(\"android.intent.action.VIEW\")",
                    "android.net.Uri.parse(\"market://details?id=com.example.other\")",
                    "android.content.Intent#4.setPackage(\"com.android.vending\")",
                    "android.content.Intent#4.setData(android.net.Uri#5)", kActivity,
                    "org.engine.player.PlayerActivity#1.startActivity(android.content.Intent#4)"));
}

TEST_F(SdkToolsTest, WithoutTheStoreAppTheStoreAddressOpensThroughTheDevice) {
    // With the package gone the lookup finds no launch intent, and the same market address is
    // opened by the device instead.
    AndroidRuntime::SetPackageInstalled("com.android.vending", false);
    SdkTools::OpenChanel(kOtherPackage);

    EXPECT_THAT(engine::Device::openedURLs(), ElementsAre("market://details?id=com.example.other"));
    EXPECT_THAT(AndroidRuntime::startedActivities(), IsEmpty());
    // Goes through the whole journal because an intent that was built and then dropped would not
    // show among the started activities.
    for (const auto& entry : AndroidRuntime::journal()) {
        EXPECT_NE(entry.className, "android.content.Intent") << "no intent is built";
    }
}

TEST_F(SdkToolsTest, AFailedPackageCheckIsLoggedAndCountsAsNoStoreApp) {
    // The class is left empty here, so the member's name alone picks the call that is to fail.
    AndroidRuntime::FailMember("", "getPackageManager", "java.lang.SecurityException", "denied");
    SdkTools::OpenChanel(kOtherPackage);

    // The word "exception" stands directly before the Java error, with no blank between. After
    // logging it the call goes on as if the store app were missing.
    EXPECT_TRUE(log_.Contains("exceptionjava.lang.SecurityException: denied"));
    EXPECT_THAT(engine::Device::openedURLs(), ElementsAre("market://details?id=com.example.other"));
    EXPECT_THAT(AndroidRuntime::startedActivities(), IsEmpty());
}

TEST_F(SdkToolsTest, AStoreAppThatCannotBeStartedReachesTheCaller) {
    // This failure comes after the check for the store app. It is thrown on to the caller, and the
    // address is not opened as a substitute.
    AndroidRuntime::FailMember("", "startActivity", "android.content.ActivityNotFoundException",
                               "No Activity found");
    EXPECT_THROW(SdkTools::OpenChanel(kOtherPackage), engine::JavaException);
    EXPECT_THAT(engine::Device::openedURLs(), IsEmpty());
}

TEST_F(SdkToolsTest, SharingWithALinkPutsTheTextALineBreakABlankAndTheStorePage) {
    SdkTools::ShareOther("Come and play", kOtherPackage);

    const AndroidRuntime::Intent chooser = OnlyStartedActivity();
    EXPECT_EQ(chooser.action, "android.intent.action.CHOOSER");
    EXPECT_EQ(chooser.Extra("android.intent.extra.TITLE"), "Share Games");
    ASSERT_TRUE(chooser.target);
    // The chooser is what gets started; the intent that carries the type, the flags and the texts
    // is its target.
    const AndroidRuntime::Intent& share = *chooser.target;
    EXPECT_EQ(share.action, "android.intent.action.SEND");
    EXPECT_EQ(share.type, "text/plain");
    EXPECT_EQ(share.flags, kNewTask);
    EXPECT_EQ(share.Extra("android.intent.extra.SUBJECT"), kProductName);
    EXPECT_EQ(share.Extra("android.intent.extra.TEXT"),
              "Come and play\n " + std::string(SdkTools::Url_StoreDetails) + kOtherPackage);
    // The package name is appended to the address as it stands, so the address has to end with the
    // open "id" parameter.
    EXPECT_TRUE(SdkTools::Url_StoreDetails.ends_with("?id="));
    // The order is fixed here: the share intent is complete with its action, type, texts and flags
    // before the activity is read and the chooser is made. The intent is therefore #1, the
    // activity #2 and the chooser #3.
    EXPECT_THAT(
        AndroidRuntime::journalLines(),
        ElementsAre("new android.content.Intent#1()", "android.content.Intent.ACTION_SEND",
                    "android.content.Intent#1.setAction(\"android.intent.action.SEND\")",
                    "android.content.Intent#1.setType(\"text/plain\")",
                    "android.content.Intent.EXTRA_SUBJECT",
                    "android.content.Intent#1.putExtra(\"android.intent.extra.SUBJECT\", \"" +
                        std::string(kProductName) + "\")",
                    "android.content.Intent.EXTRA_TEXT",
                    "android.content.Intent#1.putExtra(\"android.intent.extra.TEXT\", "
                    "\"Come and play\\n " +
                        std::string(SdkTools::Url_StoreDetails) + kOtherPackage + "\")",
                    "android.content.Intent.FLAG_ACTIVITY_NEW_TASK",
                    "android.content.Intent#1.setFlags(268435456)", kActivity,
                    "android.content.Intent.createChooser(android.content.Intent#1, \"Share "
                    "Games\")",
                    "org.engine.player.PlayerActivity#2.startActivity(android.content.Intent#3)"));
}

TEST_F(SdkToolsTest, SendingAMessageSharesTheMessageAlone) {
    SdkTools::SendMessage("Just this");

    const AndroidRuntime::Intent chooser = OnlyStartedActivity();
    EXPECT_EQ(chooser.Extra("android.intent.extra.TITLE"), "Share Games");
    ASSERT_TRUE(chooser.target);
    // Unlike ShareOther, nothing is added to the text. The title, the subject and the flag are the
    // same for both.
    EXPECT_EQ(chooser.target->Extra("android.intent.extra.TEXT"), "Just this");
    EXPECT_EQ(chooser.target->Extra("android.intent.extra.SUBJECT"), kProductName);
    EXPECT_EQ(chooser.target->flags, kNewTask);
}

TEST_F(SdkToolsTest, AShareThatFailsIsLoggedAsAnErrorAndGoesNoFurther) {
    // Fails at a late step, when the share intent is already built, so the test also shows that
    // nothing is started after the error.
    AndroidRuntime::FailMember("android.content.Intent", "createChooser",
                               "java.lang.IllegalArgumentException", "no chooser");
    // The unary plus turns each lambda into a plain function pointer. The two lambdas have
    // different types, and a braced list in a range-for needs a single one.
    for (const auto share : {+[] { SdkTools::ShareOther("Come", kOtherPackage); },
                             +[] { SdkTools::SendMessage("Come"); }}) {
        // Emptied in each round so that the one entry expected below comes from this share.
        log_.sink().Clear();
        EXPECT_NO_THROW(share());
        const auto entries = log_.sink().entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, engine::LogLevel::Error);
        // The Java error is the whole line here, without the word "exception" that a failed store
        // check puts before it.
        EXPECT_EQ(entries[0].line, "java.lang.IllegalArgumentException: no chooser");
    }
    EXPECT_THAT(AndroidRuntime::startedActivities(), IsEmpty());
}

TEST_F(SdkToolsTest, RestartStartsTheAppInANewTaskThenFinishesAndEndsThisProcess) {
    SdkTools::Restart();

    const AndroidRuntime::Intent launch = OnlyStartedActivity();
    EXPECT_EQ(launch.packageName, kOwnPackage);
    EXPECT_EQ(launch.action, "android.intent.action.MAIN");
    // This is kNewTask with 0x8000 added: 268435456 + 32768 = 268468224, the decimal number in the
    // journal below.
    EXPECT_EQ(launch.flags, 0x10008000);
    EXPECT_EQ(AndroidRuntime::finishedActivities(), 1);
    EXPECT_THAT(AndroidRuntime::killedProcesses(), ElementsAre(AndroidRuntime::processId()));
    // On Android the process is ended by killing it; the device's own quit request is left for the
    // desktop platforms.
    EXPECT_FALSE(engine::Device::quitRequested());
    // The order carries the behaviour: the new start is requested first, then the activity is
    // finished, and the kill comes last because this process can do nothing after it.
    EXPECT_THAT(
        AndroidRuntime::journalLines(),
        ElementsAre(
            kActivity, "org.engine.player.PlayerActivity#1.getPackageManager()",
            "android.content.pm.PackageManager#2.getLaunchIntentForPackage(\"" +
                std::string(kOwnPackage) + "\")",
            "android.content.Intent#3.setFlags(268468224)",
            "org.engine.player.PlayerActivity#1.startActivity(android.content.Intent#3)",
            "org.engine.player.PlayerActivity#1.finish()", "android.os.Process.myPid()",
            "android.os.Process.killProcess(" + std::to_string(AndroidRuntime::processId()) + ")"));
}

TEST_F(SdkToolsTest, ARestartThatFailsReachesTheCallerAndKillsNothing) {
    // finish() comes after the new start and before the kill, so an error in it leaves the process
    // running.
    AndroidRuntime::FailMember("", "finish", "java.lang.IllegalStateException", "finishing");
    EXPECT_THROW(SdkTools::Restart(), engine::JavaException);
    EXPECT_THAT(AndroidRuntime::killedProcesses(), IsEmpty());
}

TEST_F(SdkToolsTest, EachGameToolsCopyRequestsItsOwnObjectsOnce) {
    // The second call finds s_Init already set, so the count of tool objects below stays at 1.
    GameTools::InitJavaObject();
    GameTools::InitJavaObject();
    EXPECT_TRUE(GameTools::s_Init);
    EXPECT_TRUE(GameTools::s_ToolJavaObject);
    EXPECT_EQ(GameTools::s_ActivityJavaObject.id(), AndroidRuntime::activityId());
    // The global GameTools, SDK::Common::GameTools and SdkTools each have their own statics, so
    // setting up the first must leave the other two untouched.
    EXPECT_FALSE(SDK::Common::GameTools::s_Init);
    EXPECT_FALSE(SdkTools::s_Init);
    EXPECT_EQ(AndroidRuntime::toolObjects(), 1);

    SDK::Common::GameTools::InitJavaObject();
    EXPECT_TRUE(SDK::Common::GameTools::s_Init);
    // The second class makes an object of its own and does not borrow the first one's, hence two
    // objects that differ.
    EXPECT_EQ(AndroidRuntime::toolObjects(), 2);
    EXPECT_NE(SDK::Common::GameTools::s_ToolJavaObject, GameTools::s_ToolJavaObject);
    EXPECT_THAT(AndroidRuntime::toasts(), IsEmpty());
}

// Repeats the fixture for each platform listed at the end of the file. GetParam() can be used in
// the constructor because GoogleTest sets the parameter before it makes the fixture.
class SdkToolsOffAndroidTest : public SdkToolsTest,
                               public ::testing::WithParamInterface<PlatformKind> {
  protected:
    SdkToolsOffAndroidTest() : SdkToolsTest(GetParam()) {}
};

TEST_P(SdkToolsOffAndroidTest, ConveniencesDoNothingAndTheStoreOpensItsAddress) {
    SdkTools::ShowTost("hello");
    SdkTools::Vibrator(100);
    SdkTools::ShareOther("Come", kOtherPackage);
    SdkTools::SendMessage("Come");
    SdkTools::OpenChanel(kOtherPackage);

    // An empty journal shows that the platform is checked before any Java object is requested. Of
    // the five calls only OpenChanel has an effect, and none of them logs anything.
    EXPECT_THAT(AndroidRuntime::journal(), IsEmpty());
    EXPECT_THAT(engine::Device::openedURLs(), ElementsAre("market://details?id=com.example.other"));
    EXPECT_THAT(log_.lines(), IsEmpty());
}

TEST_P(SdkToolsOffAndroidTest, RestartQuitsOnADesktopAndDoesNothingOnAnIPhone) {
    SdkTools::Restart();
    // The two editors and Linux must ask to quit and the iPhone must not. The exit code is looked
    // at only where a quit was requested.
    EXPECT_EQ(engine::Device::quitRequested(), GetParam() != PlatformKind::IPhone);
    if (engine::Device::quitRequested()) {
        EXPECT_EQ(engine::Device::exitCode(), 0);
    }
    EXPECT_THAT(AndroidRuntime::journal(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Platforms, SdkToolsOffAndroidTest,
                         ::testing::Values(PlatformKind::MacEditor, PlatformKind::WindowsEditor,
                                           PlatformKind::Linux, PlatformKind::IPhone),
                         [](const auto& info) {
                             // Names each run after its platform. GoogleTest accepts only letters,
                             // digits and underscores in such a name, and no two may be alike.
                             return std::string(engine::ToString(info.param));
                         });

}  // namespace

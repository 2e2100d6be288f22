/*
 * Exercises the Java bridge against a simulated Android device and checks what the device
 * recorded. A ScopedDevice must exist first; objects, classes and calls then go through JavaObject
 * and JavaClass, and AndroidRuntime exposes the resulting journal, started activities, toasts,
 * vibrations and killed processes. Misuse surfaces as a JavaException carrying a Java class name.
 * Records and object numbers belong to the current device, so ending it clears the records and
 * makes its objects unusable. On other platforms the same calls do nothing and return empty
 * values.
 */
#include "platform/java.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/device.h"

namespace {

using engine::AndroidRuntime;
using engine::JavaClass;
using engine::JavaException;
using engine::JavaObject;
using engine::JavaValue;
using engine::PlatformKind;
namespace java = engine::java;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The desktop flag follows the platform, so it is set for the editor kinds alone. The package id
// is the one the launch-intent test treats as the running app.
engine::DeviceProfile Phone(PlatformKind platform = PlatformKind::Android) {
    engine::DeviceProfile profile;
    profile.platform = platform;
    profile.desktopDevelopmentRun = engine::IsEditor(platform);
    profile.packageId = "com.example.game";
    return profile;
}

// A fresh device for each test: the runtime's records start empty with it.
class JavaBridgeTest : public ::testing::Test {
  protected:
    // Built before each test body and destroyed after it, which is why object numbers in the
    // expected journals start at 1.
    engine::ScopedDevice device{Phone()};
};

// The Java class of the exception that call throws; empty when it throws none.
template <class Call>
std::string JavaFailureOf(Call&& call) {
    // Only JavaException is turned into a result; another exception type passes through and fails
    // the test. An empty answer differs from every expected class name, so a call that wrongly
    // succeeds shows up in the comparison.
    try {
        call();
    } catch (const JavaException& failure) {
        return failure.javaClass();
    }
    return {};
}

TEST_F(JavaBridgeTest, JournalsObjectsFieldsAndCallsInOrderWithTheirArguments) {
    JavaObject intent(java::kIntent);
    // Making a class handle adds no journal line and uses up no object number, so the Uri created
    // later is #2.
    JavaClass intentClass(java::kIntent);
    // The argument is evaluated before the call is made, so the static field's line precedes the
    // setAction line in the journal.
    intent.Call("setAction", intentClass.GetStatic<std::string>("ACTION_SEND"));
    intent.Call("putExtra", "key", "a \"quoted\"\nline");
    intent.Call("setFlags", intentClass.GetStatic<std::int32_t>("FLAG_ACTIVITY_NEW_TASK"));
    JavaObject uri = JavaClass(java::kUri).CallStatic<JavaObject>("parse", "market://x");
    intent.Call("setData", uri);

    // An object is written as its class and number, and strings are quoted with inner quotes and
    // line breaks escaped, so each use stays on one line. The flag is journaled as the number that
    // was read, 268435456, not by its field name.
    EXPECT_THAT(AndroidRuntime::journalLines(),
                ElementsAre("new android.content.Intent#1()", "android.content.Intent.ACTION_SEND",
                            "android.content.Intent#1.setAction(\"android.intent.action.SEND\")",
                            R"(android.content.Intent#1.putExtra("key", "a \"quoted\"\nline"))",
                            "android.content.Intent.FLAG_ACTIVITY_NEW_TASK",
                            "android.content.Intent#1.setFlags(268435456)",
                            "android.net.Uri.parse(\"market://x\")",
                            "android.content.Intent#1.setData(android.net.Uri#2)"));
    // The structured journal has one entry per line above: entry 0 is the constructor and entry 7
    // is setData, which holds the Uri object itself and not its text.
    const auto journal = AndroidRuntime::journal();
    ASSERT_EQ(journal.size(), 8u);
    EXPECT_EQ(journal[0].kind, AndroidRuntime::JournalEntry::Kind::Construct);
    EXPECT_EQ(journal[7].arguments, std::vector<JavaValue>{uri});
}

// Reading the activity twice leaves two journal lines but yields one object with one number, so a
// handle may be fetched again wherever it is needed.
TEST_F(JavaBridgeTest, TheCurrentActivityIsOneObjectReadAfreshEachTime) {
    const JavaObject first = engine::CurrentActivity();
    const JavaObject second = engine::CurrentActivity();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.className(), java::kPlayerActivity);
    EXPECT_EQ(first.id(), AndroidRuntime::activityId());
    EXPECT_THAT(AndroidRuntime::journalLines(),
                ElementsAre("org.engine.player.PlayerActivity.currentActivity",
                            "org.engine.player.PlayerActivity.currentActivity"));
}

TEST_F(JavaBridgeTest, ALaunchIntentExistsOnlyForInstalledPackages) {
    const JavaObject packageManager =
        engine::CurrentActivity().Call<JavaObject>("getPackageManager");
    // An absent package gives a null reference, which tests as false, and not an exception.
    auto launchIntent = [&](const std::string& packageId) {
        return packageManager.Call<JavaObject>("getLaunchIntentForPackage", packageId);
    };
    EXPECT_TRUE(launchIntent(std::string(java::kStorePackage))) << "the store app comes installed";
    EXPECT_TRUE(launchIntent("com.example.game")) << "the app's own package";
    EXPECT_FALSE(launchIntent("com.example.absent"));

    // Changes to the installed packages take effect at once, even through a package manager
    // obtained earlier.
    AndroidRuntime::SetPackageInstalled(std::string(java::kStorePackage), false);
    AndroidRuntime::SetPackageInstalled("com.example.absent", true);
    EXPECT_FALSE(launchIntent(std::string(java::kStorePackage)));
    EXPECT_TRUE(launchIntent("com.example.absent"));
    // Removing the running app's own package has no effect, so its launch intent is still found.
    AndroidRuntime::SetPackageInstalled("com.example.game", false);
    EXPECT_TRUE(launchIntent("com.example.game")) << "the running app stays installed";
}

TEST_F(JavaBridgeTest, StartedActivitiesKeepTheIntentAsItWasWithAChoosersTarget) {
    JavaObject intent(java::kIntent);
    intent.Call("setType", "text/plain");
    // Both values go to the same key, so that the recorded intent can show whether extras replace
    // or accumulate.
    intent.Call("putExtra", "k", "first");
    intent.Call("putExtra", "k", "second");
    // The chooser is an intent of its own that wraps the first one, so the start is recorded under
    // the chooser's id, with the wrapped intent as its target.
    JavaObject chooser =
        JavaClass(java::kIntent).CallStatic<JavaObject>("createChooser", intent, "Pick");
    const JavaObject activity = engine::CurrentActivity();
    activity.Call("startActivity", chooser);
    // Changing the original after the start must not reach the record, which therefore has to be a
    // copy that includes the wrapped intent.
    intent.Call("setType", "image/png");  // after the start: not part of what was started

    const auto started = AndroidRuntime::startedActivities();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].objectId, chooser.id());
    EXPECT_EQ(started[0].action, "android.intent.action.CHOOSER");
    EXPECT_EQ(started[0].Extra("android.intent.extra.TITLE"), "Pick");
    ASSERT_TRUE(started[0].target);
    EXPECT_EQ(started[0].target->type, "text/plain");
    EXPECT_EQ(started[0].target->Extra("k"), "second") << "a key's last value replaces its first";
    // One extra remains after two puts, because the key was the same.
    EXPECT_EQ(started[0].target->extras.size(), 1u);
}

TEST_F(JavaBridgeTest, BadUsesThrowTheJavaExceptionTheDeviceWould) {
    const JavaObject intent(java::kIntent);
    struct Case {
        const char* what;
        // Each use is kept as a callable so that it runs inside JavaFailureOf and not while the
        // table is being built.
        std::function<void()> use;
        const char* javaClass;
    };
    // An unknown class fails as soon as its object or handle is constructed. A wrong argument
    // kind, too few arguments and an object of the wrong class are all reported as a missing
    // method, as Java looks methods up by name and signature. Reading the text field ACTION_VIEW
    // as an integer finds the field but fails on the conversion, hence ClassCastException.
    const Case cases[] = {
        {"unknown class", [] { JavaObject("com.example.Missing"); },
         "java.lang.ClassNotFoundException"},
        {"class handle of unknown class", [] { JavaClass("com.example.Missing"); },
         "java.lang.ClassNotFoundException"},
        {"unknown method", [&] { intent.Call("setColour", "red"); }, "java.lang.NoSuchMethodError"},
        {"argument of the wrong kind", [&] { intent.Call("setFlags", "1"); },
         "java.lang.NoSuchMethodError"},
        {"too few arguments", [&] { intent.Call("putExtra", "key"); },
         "java.lang.NoSuchMethodError"},
        {"object of the wrong class", [&] { intent.Call("setData", intent); },
         "java.lang.NoSuchMethodError"},
        {"class without a bridge constructor", [] { JavaObject(java::kUri); },
         "java.lang.NoSuchMethodError"},
        {"unknown static field", [] { JavaClass(java::kIntent).GetStatic<std::string>("NOPE"); },
         "java.lang.NoSuchFieldError"},
        {"result of another kind",
         [] { JavaClass(java::kIntent).GetStatic<std::int32_t>("ACTION_VIEW"); },
         "java.lang.ClassCastException"},
        {"method on the null reference", [] { JavaObject().Call("finish"); },
         "java.lang.NullPointerException"},
        {"null intent started", [] { engine::CurrentActivity().Call("startActivity", nullptr); },
         "java.lang.NullPointerException"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JavaFailureOf(c.use), c.javaClass) << c.what;
    }
    // The refused start with a null intent must leave no record behind.
    EXPECT_THAT(AndroidRuntime::startedActivities(), IsEmpty());
}

TEST_F(JavaBridgeTest, ValuesReadAsTheirOwnKindAnIntAsALongAndNullAsEmpty) {
    // Widening from int to long is allowed. The reverse is refused even for 7, which would fit, so
    // the kind decides and not the value.
    EXPECT_EQ(JavaValue(std::int32_t{7}).As<std::int64_t>(), 7);
    EXPECT_EQ(JavaFailureOf([] { JavaValue(std::int64_t{7}).As<std::int32_t>(); }),
              "java.lang.ClassCastException");
    // Null converts to an empty string or an empty object without throwing.
    EXPECT_EQ(JavaValue().As<std::string>(), "");
    EXPECT_FALSE(JavaValue(JavaObject()).As<JavaObject>());
    // An empty object and a null character pointer both become the null value, so callers need not
    // treat them separately.
    EXPECT_TRUE(JavaValue(JavaObject()).isNull());
    EXPECT_TRUE(JavaValue(static_cast<const char*>(nullptr)).isNull());
}

TEST_F(JavaBridgeTest, AnInjectedFailureIsThrownAndItsUseStillJournaled) {
    // The class name is left empty here, yet the failure applies to the player activity's method,
    // so an empty name does not restrict the class.
    AndroidRuntime::FailMember("", "startActivity", "android.content.ActivityNotFoundException",
                               "No Activity found");
    // "<init>" is the JVM's name for a constructor, so this makes creating the tool object fail.
    AndroidRuntime::FailMember(std::string(java::kAppTool), "<init>", "java.lang.LinkageError",
                               "no tool");
    const JavaObject activity = engine::CurrentActivity();
    try {
        // The intent is constructed before startActivity runs. It therefore gets number 2, after
        // the activity's 1, and its line comes before that of the failing call.
        activity.Call("startActivity", JavaObject(java::kIntent));
        FAIL() << "startActivity did not fail";
    } catch (const JavaException& failure) {
        EXPECT_STREQ(failure.what(),
                     "android.content.ActivityNotFoundException: No Activity found");
    }
    // The failure set for startActivity does not affect this one: each member keeps its own
    // injected exception.
    EXPECT_EQ(JavaFailureOf([] { JavaObject tool(java::kAppTool); }), "java.lang.LinkageError");
    // Neither the failed constructor nor the failed start has any effect on the device, although
    // both are journaled.
    EXPECT_EQ(AndroidRuntime::toolObjects(), 0);
    EXPECT_THAT(AndroidRuntime::startedActivities(), IsEmpty());
    // The tool's line has no number, unlike the Intent's, because its constructor failed and no
    // object came into being.
    EXPECT_THAT(AndroidRuntime::journalLines(),
                ElementsAre("org.engine.player.PlayerActivity.currentActivity",
                            "new android.content.Intent#2()",
                            "org.engine.player.PlayerActivity#1.startActivity(android.content."
                            "Intent#2)",
                            "new com.qo.apptool.tool()"));
}

TEST_F(JavaBridgeTest, TheToolClassRecordsToastsAndVibrations) {
    const JavaObject activity = engine::CurrentActivity();
    const JavaObject tool(java::kAppTool);
    // Both tool methods take the activity as their first argument, and the toast record keeps that
    // activity's id.
    tool.Call("showToast", activity, "Saved");
    tool.Call("setVibrator", activity, 250);
    ASSERT_EQ(AndroidRuntime::toasts().size(), 1u);
    EXPECT_EQ(AndroidRuntime::toasts()[0].text, "Saved");
    EXPECT_EQ(AndroidRuntime::toasts()[0].activityId, activity.id());
    ASSERT_EQ(AndroidRuntime::vibrations().size(), 1u);
    // The value passed to setVibrator is recorded unchanged.
    EXPECT_EQ(AndroidRuntime::vibrations()[0].time, 250);
    EXPECT_EQ(AndroidRuntime::toolObjects(), 1);
}

// Killing is only recorded: the test passes its own simulated process number and goes on running
// afterwards.
TEST_F(JavaBridgeTest, ProcessesAreKilledByNumber) {
    const JavaClass process(java::kProcess);
    const std::int32_t pid = process.CallStatic<std::int32_t>("myPid");
    EXPECT_EQ(pid, AndroidRuntime::processId());
    process.CallStatic("killProcess", pid);
    EXPECT_THAT(AndroidRuntime::killedProcesses(), ElementsAre(pid));
}

TEST(JavaBridgeDeviceTest, ANewDeviceStartsAfreshAndRefusesTheOldDevicesObjects) {
    // Held in an optional so that the first device can be ended in the middle of the test while
    // the tool object made on it lives on. The fixture is not used, because its device would last
    // for the whole test.
    std::optional<engine::ScopedDevice> first(std::in_place, Phone());
    JavaObject tool(java::kAppTool);
    tool.Call("showToast", engine::CurrentActivity(), "old");
    // The old device has to be gone before the next one is created, so that the two do not
    // overlap.
    first.reset();

    engine::ScopedDevice second(Phone());
    EXPECT_THAT(AndroidRuntime::journal(), IsEmpty());
    EXPECT_THAT(AndroidRuntime::toasts(), IsEmpty());
    // The activity argument comes from the new device and is valid; the tool belongs to the old
    // one and causes the exception.
    EXPECT_EQ(JavaFailureOf([&] { tool.Call("showToast", engine::CurrentActivity(), "new"); }),
              "java.lang.IllegalStateException");
    // The refused call must not reach the new device's records.
    EXPECT_THAT(AndroidRuntime::toasts(), IsEmpty());
}

TEST(JavaBridgeDeviceTest, OffAndroidEveryOperationDoesNothingAndAnswersEmpty) {
    for (const PlatformKind platform : {PlatformKind::MacEditor, PlatformKind::WindowsEditor,
                                        PlatformKind::Linux, PlatformKind::IPhone}) {
        // Declared inside the loop, so each platform gets its own device, which ends before the
        // next one starts.
        engine::ScopedDevice device(Phone(platform));
        const JavaObject tool(java::kAppTool);
        // Construction succeeds without throwing but leaves a null reference, and the calls made
        // on it below are ignored.
        EXPECT_FALSE(tool);
        tool.Call("showToast", engine::CurrentActivity(), "hello");
        // On Android this name throws ClassNotFoundException; here the handle is accepted, and
        // reads through it give 0 or an empty string.
        const JavaClass unknown("com.example.Missing");
        EXPECT_EQ(unknown.GetStatic<std::int32_t>("ANY"), 0);
        EXPECT_EQ(unknown.CallStatic<std::string>("any", 1), "");
        // A call on the null reference would be a NullPointerException on Android, but here it
        // answers with another null reference.
        EXPECT_FALSE(JavaObject().Call<JavaObject>("getPackageManager"));
        EXPECT_FALSE(engine::CurrentActivity());
        // Nothing is journaled either, so an empty journal shows that the bridge was inactive. The
        // platform's name is printed because the loop would otherwise hide which one failed.
        EXPECT_THAT(AndroidRuntime::journal(), IsEmpty()) << engine::ToString(platform);
        EXPECT_THAT(AndroidRuntime::toasts(), IsEmpty()) << engine::ToString(platform);
    }
}

}  // namespace

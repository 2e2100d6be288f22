/*
 * Drives Android features by calling Java classes and objects by name. The toast and the vibration
 * go through the Java helper object inherited from JavaToolObjects, while the store page, the
 * share sheet and the restart build intents and hand them to the current activity. Both public
 * share calls end in one private routine that catches its own failures, and opening the store page
 * first asks whether the store app can be launched.
 */
#include "sdk/tools/SdkTools.h"

#include <exception>

#include "platform/device.h"
#include "platform/log.h"

namespace SDK::Tools {
namespace {

using engine::JavaClass;
using engine::JavaObject;

constexpr std::string_view kStoreAddress = "market://details?id=";
// A new task, with the task of the app's own activities cleared.
constexpr std::int32_t kRestartFlags = 0x10008000;

std::string StoreAddress(const std::string& appName) {
    return std::string(kStoreAddress) + appName;
}

}  // namespace

void SdkTools::ShowTost(const std::string& message) {
    // Comes before the inherited Java objects are touched, here and in Vibrator.
    InitJavaObject();
    s_ToolJavaObject.Call("showToast", s_ActivityJavaObject, message);
}

void SdkTools::Vibrator(std::int32_t time) {
    InitJavaObject();
    s_ToolJavaObject.Call("setVibrator", s_ActivityJavaObject, time);
}

bool SdkTools::ChecakPacakge(const std::string& pName) {
    try {
        JavaObject packageManager = engine::CurrentActivity().Call<JavaObject>("getPackageManager");
        // Android answers null for a package without a launch intent, and the empty wrapper
        // converts to false.
        return static_cast<bool>(
            packageManager.Call<JavaObject>("getLaunchIntentForPackage", pName));
    } catch (const std::exception& failure) {
        engine::Log::Info(std::string("exception") + failure.what());
        return false;
    }
}

void SdkTools::OpenChanel(const std::string& appName) {
    const std::string store(engine::java::kStorePackage);
    // A failed check also lands here, so a Java exception during the lookup leads to the plain
    // address and not to the caller.
    if (!ChecakPacakge(store)) {
        engine::Device::OpenURL(StoreAddress(appName));
        return;
    }
    JavaObject intent(engine::java::kIntent);
    intent.Call("setAction",
                JavaClass(engine::java::kIntent).GetStatic<std::string>("ACTION_VIEW"));
    JavaObject uri =
        JavaClass(engine::java::kUri).CallStatic<JavaObject>("parse", StoreAddress(appName));
    // Binds the intent to the store app; without it Android could offer any other app that handles
    // the same address.
    intent.Call("setPackage", store);
    intent.Call("setData", uri);
    engine::CurrentActivity().Call("startActivity", intent);
}

void SdkTools::ShareOther(const std::string& desc, const std::string& appName) {
    // The text is desc, a line feed, a space and the link, which ends in appName because the
    // address constant stops right after "id=".
    Share(desc + "\n " + std::string(Url_StoreDetails) + appName);
}

void SdkTools::SendMessage(const std::string& message) {
    Share(message);
}

void SdkTools::Share(const std::string& text) {
    try {
        JavaClass intentClass(engine::java::kIntent);
        JavaObject intent(engine::java::kIntent);
        intent.Call("setAction", intentClass.GetStatic<std::string>("ACTION_SEND"));
        intent.Call("setType", "text/plain");
        intent.Call("putExtra", intentClass.GetStatic<std::string>("EXTRA_SUBJECT"),
                    engine::Device::profile().productName);
        intent.Call("putExtra", intentClass.GetStatic<std::string>("EXTRA_TEXT"), text);
        intent.Call("setFlags", intentClass.GetStatic<std::int32_t>("FLAG_ACTIVITY_NEW_TASK"));
        JavaObject activity = engine::CurrentActivity();
        // The chooser wraps the send intent, so the user picks the receiving app under the given
        // title even if a default is set.
        JavaObject chooser =
            intentClass.CallStatic<JavaObject>("createChooser", intent, ShareTitle);
        activity.Call("startActivity", chooser);
    } catch (const std::exception& failure) {
        engine::Log::Error(failure.what());
    }
}

void SdkTools::Restart() {
    switch (engine::Device::platform()) {
        case engine::PlatformKind::Android: {
            JavaClass player(engine::java::kPlayerActivity);
            JavaObject activity = player.GetStatic<JavaObject>(engine::java::kCurrentActivityField);
            JavaObject packageManager = activity.Call<JavaObject>("getPackageManager");
            JavaObject intent = packageManager.Call<JavaObject>(
                "getLaunchIntentForPackage", engine::Device::profile().packageId);
            // The flags are 0x10000000 (new task) plus 0x8000 (clear task); Android honours the
            // second only together with the first.
            intent.Call("setFlags", kRestartFlags);
            // The start request has to go out before finish and killProcess: the system carries it
            // out in its own process, while nothing here runs after the kill.
            activity.Call("startActivity", intent);
            activity.Call("finish");
            JavaClass process(engine::java::kProcess);
            const std::int32_t pid = process.CallStatic<std::int32_t>("myPid");
            process.CallStatic("killProcess", pid);
            return;
        }
        // Has its own case so that an iPhone does not fall into the default and quit.
        case engine::PlatformKind::IPhone:
            return;
        default:
            engine::Device::Quit();
            return;
    }
}

}  // namespace SDK::Tools

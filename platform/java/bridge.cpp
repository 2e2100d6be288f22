// The bridge's operations: handed to the Android runtime on an Android device, empty elsewhere.

#include "platform/device.h"
#include "platform/java.h"
#include "platform/java/android_runtime.h"

namespace engine {
namespace {

bool OnAndroid() {
    return Device::platform() == PlatformKind::Android;
}

}  // namespace

// The base class is initialised before the member, so the message is built from javaClass before
// it is moved away.
JavaException::JavaException(std::string javaClass, const std::string& message)
    : std::runtime_error(javaClass + ": " + message), javaClass_(std::move(javaClass)) {}

JavaObject JavaObject::Construct(std::string_view className, std::vector<JavaValue> arguments) {
    if (!OnAndroid()) {
        return {};
    }
    return android::Construct(className, std::move(arguments));
}

// The platform test comes first: off Android a call on a null object quietly gives an empty value,
// and only on Android does it throw. The null test must precede the runtime, which would report
// such an object as belonging to an earlier device.
JavaValue JavaObject::Invoke(std::string_view method, std::vector<JavaValue> arguments) const {
    if (!OnAndroid()) {
        return {};
    }
    if (!*this) {
        throw JavaException(
            "java.lang.NullPointerException",
            "Attempt to invoke method " + std::string(method) + " on a null object reference");
    }
    return android::Call(*this, method, std::move(arguments));
}

// On Android an unknown class throws here, before any member is used. Elsewhere any name is
// accepted, since later reads and calls give empty values.
JavaClass::JavaClass(std::string_view className) : name_(className) {
    if (OnAndroid()) {
        android::RequireClass(name_);
    }
}

JavaValue JavaClass::ReadStatic(std::string_view field) const {
    if (!OnAndroid()) {
        return {};
    }
    return android::GetStatic(name_, field);
}

JavaValue JavaClass::InvokeStatic(std::string_view method, std::vector<JavaValue> arguments) const {
    if (!OnAndroid()) {
        return {};
    }
    return android::CallStatic(name_, method, std::move(arguments));
}

JavaObject CurrentActivity() {
    return JavaClass(java::kPlayerActivity).GetStatic<JavaObject>(java::kCurrentActivityField);
}

}  // namespace engine

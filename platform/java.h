#pragma once
// The Java bridge: make Java objects by class name, read static fields, call methods, and reach
// the engine's player activity. There is no virtual machine behind it. On an Android device an
// Android runtime answers the classes the system uses (intents, URIs, processes, the activity and
// its package manager, the app's own tool class) and records every object made, field read and
// method called; on any other platform every operation does nothing and answers an empty value
// (a null object, 0, false or an empty text).
//
//   engine::JavaObject intent(engine::java::kIntent);
//   intent.Call("setAction", engine::JavaClass(engine::java::kIntent).GetStatic<std::string>(
//                                "ACTION_VIEW"));
//   engine::CurrentActivity().Call("startActivity", intent);
//
// Main thread only; the runtime's records may be read from any thread.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// Names of the Java side that the system and the runtime share.
namespace java {
inline constexpr std::string_view kIntent = "android.content.Intent";
inline constexpr std::string_view kUri = "android.net.Uri";
inline constexpr std::string_view kProcess = "android.os.Process";
inline constexpr std::string_view kPackageManager = "android.content.pm.PackageManager";
// The engine's player class and its static field holding the current activity.
inline constexpr std::string_view kPlayerActivity = "org.engine.player.PlayerActivity";
inline constexpr std::string_view kCurrentActivityField = "currentActivity";
// The app's own tool class, shipped in the app package: toast and vibration.
inline constexpr std::string_view kAppTool = "com.qo.apptool.tool";
// The store app.
inline constexpr std::string_view kStorePackage = "com.android.vending";
}  // namespace java

// A Java exception that crossed the bridge; what() reads as Java prints it: "class: message".
class JavaException : public std::runtime_error {
  public:
    JavaException(std::string javaClass, const std::string& message);
    const std::string& javaClass() const { return javaClass_; }

  private:
    std::string javaClass_;
};

class JavaValue;

// A reference to a Java object, or the null reference. Copies refer to the same object.
class JavaObject {
  public:
    JavaObject() = default;
    // A new object of the class, made by its constructor that takes these arguments.
    template <class... Args>
    explicit JavaObject(std::string_view className, Args&&... args);

    explicit operator bool() const { return id_ != 0; }
    friend bool operator==(const JavaObject&, const JavaObject&) = default;

    // The object's class; empty for the null reference.
    const std::string& className() const { return className_; }
    // The runtime's number of the object, 0 for the null reference.
    std::uint64_t id() const { return id_; }

    // Calls a method; R is void, JavaObject, bool, std::int32_t, std::int64_t, double or
    // std::string. A null reference throws java.lang.NullPointerException on Android.
    template <class R = void, class... Args>
    R Call(std::string_view method, Args&&... args) const;

  private:
    friend struct JavaObjectAccess;
    JavaObject(std::uint64_t id, std::string className, std::uint64_t generation)
        : id_(id), className_(std::move(className)), generation_(generation) {}

    static JavaObject Construct(std::string_view className, std::vector<JavaValue> arguments);
    JavaValue Invoke(std::string_view method, std::vector<JavaValue> arguments) const;

    std::uint64_t id_ = 0;
    std::string className_;
    std::uint64_t generation_ = 0;  // the device the object was made for
};

// A value crossing the bridge: null, a boolean, a 32- or 64-bit integer, a double, a text or an
// object reference.
class JavaValue {
  public:
    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double,
                                 std::string, JavaObject>;

    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    JavaValue(bool value) : value_(value) {}
    JavaValue(std::int32_t value) : value_(value) {}
    JavaValue(std::int64_t value) : value_(value) {}
    JavaValue(double value) : value_(value) {}
    // A null text pointer is the null value.
    JavaValue(const char* value) {
        if (value != nullptr) {
            value_ = std::string(value);
        }
    }
    JavaValue(std::string_view value) : value_(std::string(value)) {}
    JavaValue(std::string value) : value_(std::move(value)) {}
    // A null object reference is the null value.
    JavaValue(JavaObject value) {
        if (value) {
            value_ = std::move(value);
        }
    }

    const Variant& value() const { return value_; }
    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(value_);
    }

    // The value as R; null answers R's empty value, another kind throws JavaException.
    template <class R>
    R As() const;

    // As the journal prints it: null, true, 7, 7L, 1.5, "text", android.net.Uri#4.
    std::string ToString() const;
    // The kind's Java name: "int", "long", "String", the object's class ...
    std::string KindName() const;

    friend bool operator==(const JavaValue&, const JavaValue&) = default;

  private:
    [[noreturn]] void ThrowWrongKind(std::string_view wanted) const;

    Variant value_;
};

// A handle on a Java class: its static fields and methods.
class JavaClass {
  public:
    // An unknown class throws java.lang.ClassNotFoundException on Android.
    explicit JavaClass(std::string_view className);

    const std::string& name() const { return name_; }

    template <class R>
    R GetStatic(std::string_view field) const {
        return ReadStatic(field).As<R>();
    }

    template <class R = void, class... Args>
    R CallStatic(std::string_view method, Args&&... args) const {
        JavaValue result = InvokeStatic(method, {JavaValue(std::forward<Args>(args))...});
        if constexpr (!std::is_void_v<R>) {
            return result.As<R>();
        }
    }

  private:
    JavaValue ReadStatic(std::string_view field) const;
    JavaValue InvokeStatic(std::string_view method, std::vector<JavaValue> arguments) const;

    std::string name_;
};

// The current activity: the player class's static field, read afresh (and recorded) each time.
JavaObject CurrentActivity();

template <class... Args>
JavaObject::JavaObject(std::string_view className, Args&&... args)
    : JavaObject(Construct(className, {JavaValue(std::forward<Args>(args))...})) {}

template <class R, class... Args>
R JavaObject::Call(std::string_view method, Args&&... args) const {
    JavaValue result = Invoke(method, {JavaValue(std::forward<Args>(args))...});
    if constexpr (!std::is_void_v<R>) {
        return result.As<R>();
    }
}

template <class R>
R JavaValue::As() const {
    if (isNull()) {
        return R{};
    }
    if (const R* held = std::get_if<R>(&value_)) {
        return *held;
    }
    if constexpr (std::is_same_v<R, std::int64_t>) {
        // An int widens to a long, as in Java.
        if (const std::int32_t* narrow = std::get_if<std::int32_t>(&value_)) {
            return *narrow;
        }
    }
    if constexpr (std::is_same_v<R, JavaObject>) {
        ThrowWrongKind("an object");
    } else if constexpr (std::is_same_v<R, std::string>) {
        ThrowWrongKind("String");
    } else if constexpr (std::is_same_v<R, bool>) {
        ThrowWrongKind("boolean");
    } else if constexpr (std::is_same_v<R, std::int32_t>) {
        ThrowWrongKind("int");
    } else if constexpr (std::is_same_v<R, std::int64_t>) {
        ThrowWrongKind("long");
    } else {
        static_assert(std::is_same_v<R, double>, "not a type the Java bridge carries");
        ThrowWrongKind("double");
    }
}

// What the Android runtime behind the bridge has seen, and what it models of the device. Every
// record starts empty with each new device (engine::Device::SetProfile).
class AndroidRuntime {
  public:
    struct JournalEntry {
        enum class Kind { Construct, GetStatic, Call, CallStatic };
        Kind kind = Kind::Call;
        std::string className;       // the class, or the target object's class
        std::string member;          // the method or field; "<init>" for a constructor
        std::uint64_t objectId = 0;  // the object made or called; 0 for statics
        std::vector<JavaValue> arguments;

        // "new android.content.Intent#3()", "android.content.Intent.ACTION_SEND",
        // "android.content.Intent#3.setType(\"text/plain\")", "android.os.Process.myPid()".
        std::string ToString() const;
        friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
    };

    // An intent as it was when an activity was started with it.
    struct Intent {
        std::uint64_t objectId = 0;
        std::string action;
        std::string type;
        std::string packageName;
        std::string data;  // the URI's text
        std::int32_t flags = 0;
        std::vector<std::string> categories;
        std::vector<std::pair<std::string, std::string>> extras;  // text extras, in order
        // A chooser's intent to choose for.
        std::shared_ptr<const Intent> target;

        // The text extra under key; empty when there is none.
        std::string Extra(std::string_view key) const;
    };

    struct Toast {
        std::uint64_t activityId = 0;
        std::string text;
    };

    struct Vibration {
        std::uint64_t activityId = 0;
        std::int32_t time = 0;  // passed on unchanged: the tool class's unit (milliseconds)
    };

    static std::vector<JournalEntry> journal();
    static std::vector<std::string> journalLines();
    // The current activity's number, without a field read of its own.
    static std::uint64_t activityId();
    static std::vector<Intent> startedActivities();
    static int finishedActivities();
    static std::vector<Toast> toasts();
    static std::vector<Vibration> vibrations();
    static std::int32_t processId();
    static std::vector<std::int32_t> killedProcesses();
    // Objects of the tool class made so far.
    static int toolObjects();

    // Installed packages have a launch intent. The store app is installed on a new device, and
    // the app's own package (the profile's package id) always is.
    static void SetPackageInstalled(std::string packageId, bool installed);

    // Makes every later use of member ("<init>" for the constructor) of className, or of any
    // class when className is empty, throw javaClass with message, as the device would.
    static void FailMember(std::string className, std::string member, std::string javaClass,
                           std::string message);
};

}  // namespace engine

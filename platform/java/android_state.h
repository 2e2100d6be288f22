#pragma once
// The Android runtime's state for one device: its objects, its records and what it models, and
// the classes it answers.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/java.h"

namespace engine {

// Makes and reads object references for the runtime.
struct JavaObjectAccess {
    static JavaObject Make(std::uint64_t id, std::string className, std::uint64_t generation) {
        return JavaObject(id, std::move(className), generation);
    }
    static std::uint64_t GenerationOf(const JavaObject& object) { return object.generation_; }
};

namespace android {

struct ObjectState {
    std::string className;
    AndroidRuntime::Intent intent;  // an intent's fields
    std::uint64_t targetId = 0;     // a chooser's intent
    std::string text;               // a URI's text
};

struct Failure {
    std::string className;  // empty: any class
    std::string member;
    std::string javaClass;
    std::string message;
};

struct State {
    std::uint64_t generation = 0;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, ObjectState> objects;
    std::uint64_t activityId = 0;
    std::uint64_t packageManagerId = 0;
    std::int32_t processId = 0;
    std::string ownPackage;
    std::set<std::string, std::less<>> installed;
    std::vector<Failure> failures;

    std::vector<AndroidRuntime::JournalEntry> journal;
    std::vector<AndroidRuntime::Intent> startedActivities;
    int finishedActivities = 0;
    std::vector<AndroidRuntime::Toast> toasts;
    std::vector<AndroidRuntime::Vibration> vibrations;
    std::vector<std::int32_t> killedProcesses;
    int toolObjects = 0;

    // A new object of the class; answers its reference.
    JavaObject Add(ObjectState object);
    JavaObject Reference(std::uint64_t id) const;
    ObjectState& Object(std::uint64_t id);
    bool IsInstalled(std::string_view packageId) const;
    // The intent object id as it is now, its chooser target included.
    AndroidRuntime::Intent Snapshot(std::uint64_t id) const;
};

// One use of a member: the object called (0 for statics) and its arguments.
struct Use {
    State& state;
    std::uint64_t self;
    const std::vector<JavaValue>& arguments;
};

using Member = std::function<JavaValue(Use&)>;

struct Method {
    std::vector<std::string_view> parameters;  // "String", "int", or an object's class
    Member body;
};

struct ClassModel {
    std::map<std::string_view, JavaValue> constants;  // static fields of fixed value
    std::map<std::string_view, Member> staticFields;  // static fields the runtime answers
    std::map<std::string_view, Method> methods;
    std::map<std::string_view, Method> staticMethods;
    std::optional<Method> constructor;  // made through the bridge
};

// The model of a class the runtime answers, or nullptr.
const ClassModel* FindClass(std::string_view className);

}  // namespace android
}  // namespace engine

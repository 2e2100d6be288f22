// The Android runtime: one state per device, a journal of every use, and its records.

#include "platform/java/android_runtime.h"

#include <mutex>
#include <optional>

#include "platform/device.h"
#include "platform/java/android_state.h"

namespace engine {
namespace android {
namespace {

using Kind = AndroidRuntime::JournalEntry::Kind;

// Copied into each fresh state, so the process id stays the same when the device changes.
constexpr std::int32_t kProcessId = 4711;
// The member name constructions are journaled under. A failure meant for a constructor has to be
// registered with this same text.
constexpr std::string_view kConstructor = "<init>";

struct Runtime {
    std::mutex mutex;
    std::optional<State> state;
};

// The function-local static is built on the first call, once even with several threads, so the
// order in which source files initialise does not matter.
Runtime& TheRuntime() {
    static Runtime runtime;
    return runtime;
}

// Runs use on the current device's state under the runtime's lock; a new device starts afresh.
template <class Use>
auto WithState(Use&& use) {
    Runtime& runtime = TheRuntime();
    // The lock is held until use returns, and std::mutex is not recursive. Code run inside, member
    // bodies included, must not come back through WithState, so it has to work on the State it was
    // handed.
    std::lock_guard lock(runtime.mutex);
    const std::uint64_t generation = Device::generation();
    // A changed generation drops the whole old state: objects, journal, installed packages and
    // injected failures. Test setup done before a device change is therefore lost and has to be
    // repeated after it.
    if (!runtime.state || runtime.state->generation != generation) {
        State fresh;
        fresh.generation = generation;
        fresh.processId = kProcessId;
        fresh.ownPackage = Device::profile().packageId;
        fresh.installed.emplace(java::kStorePackage);
        runtime.state = std::move(fresh);
    }
    // The plain auto return type drops references, so a lambda that returns a member of the state
    // hands out a copy, made while the lock is still held.
    return use(*runtime.state);
}

// Answers the entry's index rather than a reference, because a later push_back may move the
// journal's storage.
std::size_t Journal(State& state, Kind kind, std::string_view className, std::string_view member,
                    std::uint64_t objectId, const std::vector<JavaValue>& arguments) {
    state.journal.push_back(
        {kind, std::string(className), std::string(member), objectId, arguments});
    return state.journal.size() - 1;
}

// Turns an unknown class into the Java exception. The four operations journal first, so a use of
// an unknown class still leaves its entry.
const ClassModel& ModelOf(std::string_view className) {
    const ClassModel* model = FindClass(className);
    if (model == nullptr) {
        throw JavaException("java.lang.ClassNotFoundException", std::string(className));
    }
    return *model;
}

// The first matching failure in the order of registration wins. It is not used up, so later uses
// of the member fail as well. An empty class name matches any class, but the member name must be
// equal.
void ThrowInjectedFailure(const State& state, std::string_view className, std::string_view member) {
    for (const Failure& failure : state.failures) {
        if ((failure.className.empty() || failure.className == className) &&
            failure.member == member) {
            throw JavaException(failure.javaClass, failure.message);
        }
    }
}

// An argument fits a parameter of its kind; null fits any reference type.
bool Fits(const JavaValue& argument, std::string_view parameter) {
    // Checked before the null rule because int is a primitive: null is refused here, and so are
    // long and boolean values.
    if (parameter == "int") {
        return argument.Is<std::int32_t>();
    }
    if (argument.isNull()) {
        return true;
    }
    // Kind names are compared exactly. There is no widening and no subclass matching, so an object
    // fits only a parameter that names its own class.
    return argument.KindName() == parameter;
}

std::string Signature(std::string_view className, std::string_view member,
                      const std::vector<JavaValue>& arguments) {
    std::string signature = std::string(className) + "." + std::string(member) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        signature += (i == 0 ? "" : ", ") + arguments[i].KindName();
    }
    return signature + ")";
}

// Shared last step of constructions, instance calls and static calls. Injected failures come
// first, so they also strike a member that has no method or was given the wrong arguments. A null
// method, a wrong count and a wrong kind all end in the same NoSuchMethodError.
JavaValue Run(State& state, std::uint64_t self, std::string_view className, std::string_view member,
              const Method* method, const std::vector<JavaValue>& arguments) {
    ThrowInjectedFailure(state, className, member);
    bool fits = method != nullptr && method->parameters.size() == arguments.size();
    // The fits test in the loop condition also keeps a null method from being dereferenced.
    for (std::size_t i = 0; fits && i < arguments.size(); ++i) {
        fits = Fits(arguments[i], method->parameters[i]);
    }
    if (!fits) {
        throw JavaException("java.lang.NoSuchMethodError",
                            "no " + Signature(className, member, arguments));
    }
    // Use only refers to the state and the arguments, so a body must not keep it after returning.
    Use use{state, self, arguments};
    return method->body(use);
}

// A name maps to one method, so overloads cannot be told apart by their arguments. The pointer
// leads into the class model's own map.
const Method* Lookup(const std::map<std::string_view, Method>& methods, std::string_view name) {
    auto found = methods.find(name);
    return found == methods.end() ? nullptr : &found->second;
}

}  // namespace

JavaObject Construct(std::string_view className, std::vector<JavaValue> arguments) {
    return WithState([&](State& state) {
        // The object has no id yet, so the entry is written with 0 and completed once the
        // constructor has answered. If anything throws in between, the entry stays with id 0 and
        // prints without a "#" part.
        const std::size_t entry =
            Journal(state, Kind::Construct, className, kConstructor, 0, arguments);
        const ClassModel& model = ModelOf(className);
        const Method* constructor = model.constructor ? &*model.constructor : nullptr;
        JavaObject made =
            Run(state, 0, className, kConstructor, constructor, arguments).As<JavaObject>();
        state.journal[entry].objectId = made.id();
        return made;
    });
}

JavaValue Call(const JavaObject& target, std::string_view method,
               std::vector<JavaValue> arguments) {
    return WithState([&](State& state) {
        // Ids restart at 1 in each state, so object 1 of an earlier device could be mistaken for
        // object 1 of this one. The generation tells them apart. The check precedes the journal,
        // so a stale call leaves no entry.
        if (JavaObjectAccess::GenerationOf(target) != state.generation ||
            !state.objects.contains(target.id())) {
            throw JavaException("java.lang.IllegalStateException",
                                target.className() + "#" + std::to_string(target.id()) +
                                    " belongs to an earlier device");
        }
        Journal(state, Kind::Call, target.className(), method, target.id(), arguments);
        const ClassModel& model = ModelOf(target.className());
        return Run(state, target.id(), target.className(), method, Lookup(model.methods, method),
                   arguments);
    });
}

JavaValue GetStatic(std::string_view className, std::string_view field) {
    return WithState([&](State& state) -> JavaValue {
        Journal(state, Kind::GetStatic, className, field, 0, {});
        const ClassModel& model = ModelOf(className);
        ThrowInjectedFailure(state, className, field);
        // Fixed constants are looked up before computed fields, so a name present in both maps
        // gives the constant.
        if (auto constant = model.constants.find(field); constant != model.constants.end()) {
            return constant->second;
        }
        if (auto answered = model.staticFields.find(field); answered != model.staticFields.end()) {
            // Needs a name of its own because Use holds a reference to the argument list.
            const std::vector<JavaValue> none;
            Use use{state, 0, none};
            return answered->second(use);
        }
        throw JavaException("java.lang.NoSuchFieldError",
                            std::string(field) + " in " + std::string(className));
    });
}

JavaValue CallStatic(std::string_view className, std::string_view method,
                     std::vector<JavaValue> arguments) {
    return WithState([&](State& state) {
        Journal(state, Kind::CallStatic, className, method, 0, arguments);
        const ClassModel& model = ModelOf(className);
        return Run(state, 0, className, method, Lookup(model.staticMethods, method), arguments);
    });
}

// Only the exception matters. Nothing is journaled, and neither the lock nor the state is touched.
void RequireClass(std::string_view className) {
    ModelOf(className);
}

// Ids count up from 1, which leaves 0 free to mean "no object". The class name is copied out first
// because the object is moved into the map before the reference is made.
JavaObject State::Add(ObjectState object) {
    const std::uint64_t id = nextId++;
    std::string className = object.className;
    objects.emplace(id, std::move(object));
    return JavaObjectAccess::Make(id, std::move(className), generation);
}

JavaObject State::Reference(std::uint64_t id) const {
    return JavaObjectAccess::Make(id, objects.at(id).className, generation);
}

// Throws std::out_of_range for an unknown id. The reference stays valid while further objects are
// added, since std::map does not move its elements.
ObjectState& State::Object(std::uint64_t id) {
    return objects.at(id);
}

// The device's own package counts as installed whatever the set holds, so removing it from the set
// has no effect here. An empty own package matches nothing by itself.
bool State::IsInstalled(std::string_view packageId) const {
    return (!ownPackage.empty() && packageId == ownPackage) || installed.contains(packageId);
}

// Copies the intent and follows targetId recursively, so later changes to the live objects do not
// reach the snapshot. The chain of targets must end in 0; a loop would never finish.
AndroidRuntime::Intent State::Snapshot(std::uint64_t id) const {
    const ObjectState& object = objects.at(id);
    AndroidRuntime::Intent intent = object.intent;
    intent.objectId = id;
    if (object.targetId != 0) {
        intent.target = std::make_shared<const AndroidRuntime::Intent>(Snapshot(object.targetId));
    }
    return intent;
}

}  // namespace android

// Object 3 of class a.B built from "x" and 2 prints as new a.B#3("x", 2). A call on it prints as
// a.B#3.f(2), and a static call, with id 0, as a.B.f(2).
std::string AndroidRuntime::JournalEntry::ToString() const {
    std::string list;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        list += (i == 0 ? "" : ", ") + arguments[i].ToString();
    }
    const std::string object = objectId == 0 ? "" : "#" + std::to_string(objectId);
    switch (kind) {
        case Kind::Construct:
            return "new " + className + object + "(" + list + ")";
        case Kind::GetStatic:
            return className + "." + member;
        case Kind::Call:
        case Kind::CallStatic:
            break;
    }
    return className + object + "." + member + "(" + list + ")";
}

// The first extra with the key wins. A missing key and an empty value both give an empty string.
std::string AndroidRuntime::Intent::Extra(std::string_view key) const {
    for (const auto& [name, value] : extras) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

std::vector<AndroidRuntime::JournalEntry> AndroidRuntime::journal() {
    return android::WithState([](android::State& state) { return state.journal; });
}

// Formats a copy of the journal, so the lock is no longer held while the lines are built.
std::vector<std::string> AndroidRuntime::journalLines() {
    std::vector<std::string> lines;
    for (const JournalEntry& entry : journal()) {
        lines.push_back(entry.ToString());
    }
    return lines;
}

std::uint64_t AndroidRuntime::activityId() {
    return android::WithState([](android::State& state) { return state.activityId; });
}

std::vector<AndroidRuntime::Intent> AndroidRuntime::startedActivities() {
    return android::WithState([](android::State& state) { return state.startedActivities; });
}

int AndroidRuntime::finishedActivities() {
    return android::WithState([](android::State& state) { return state.finishedActivities; });
}

std::vector<AndroidRuntime::Toast> AndroidRuntime::toasts() {
    return android::WithState([](android::State& state) { return state.toasts; });
}

std::vector<AndroidRuntime::Vibration> AndroidRuntime::vibrations() {
    return android::WithState([](android::State& state) { return state.vibrations; });
}

std::int32_t AndroidRuntime::processId() {
    return android::WithState([](android::State& state) { return state.processId; });
}

std::vector<std::int32_t> AndroidRuntime::killedProcesses() {
    return android::WithState([](android::State& state) { return state.killedProcesses; });
}

int AndroidRuntime::toolObjects() {
    return android::WithState([](android::State& state) { return state.toolObjects; });
}

// Adding a package twice or removing an absent one changes nothing.
void AndroidRuntime::SetPackageInstalled(std::string packageId, bool installed) {
    android::WithState([&](android::State& state) {
        if (installed) {
            state.installed.insert(std::move(packageId));
        } else {
            state.installed.erase(packageId);
        }
    });
}

void AndroidRuntime::FailMember(std::string className, std::string member, std::string javaClass,
                                std::string message) {
    android::WithState([&](android::State& state) {
        state.failures.push_back(
            {std::move(className), std::move(member), std::move(javaClass), std::move(message)});
    });
}

}  // namespace engine

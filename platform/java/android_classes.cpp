// The classes the Android runtime answers: what each member does to the device's state.

#include <map>
#include <string>

#include "platform/java/android_state.h"

namespace engine::android {
namespace {

// Type names for the parameter lists below; object parameters use the full class name. The
// argument readers depend on a call having been matched to its list, as they do not check the
// index.
constexpr std::string_view kString = "String";
constexpr std::string_view kInt = "int";

// Each flag is a single bit, so addFlags can combine them: both together give 0x10008000. setFlags
// replaces the whole value instead.
constexpr std::int32_t kFlagActivityNewTask = 0x10000000;
constexpr std::int32_t kFlagActivityClearTask = 0x00008000;
constexpr std::string_view kActionMain = "android.intent.action.MAIN";
constexpr std::string_view kActionChooser = "android.intent.action.CHOOSER";
constexpr std::string_view kCategoryLauncher = "android.intent.category.LAUNCHER";
constexpr std::string_view kExtraTitle = "android.intent.extra.TITLE";

// Answers a reference, so null needs a static string to refer to. Null and empty text look the
// same here; a member that must tell them apart tests isNull itself.
const std::string& Text(const Use& use, std::size_t index) {
    static const std::string kNull;
    const auto* text = std::get_if<std::string>(&use.arguments[index].value());
    return text ? *text : kNull;
}

std::int32_t Int(const Use& use, std::size_t index) {
    // std::get throws std::bad_variant_access for anything but a 32-bit integer, null included, so
    // use this only on a parameter declared kInt.
    return std::get<std::int32_t>(use.arguments[index].value());
}

// The object an argument refers to; 0 for null.
std::uint64_t ObjectId(const Use& use, std::size_t index) {
    // JavaValue stores a null reference as the null value, so it holds no JavaObject and falls to
    // 0.
    const auto* object = std::get_if<JavaObject>(&use.arguments[index].value());
    return object ? object->id() : 0;
}

ObjectState Of(std::string_view className) {
    // Only the class is set. The object gets its number and can be referred to once state.Add
    // takes it.
    ObjectState object;
    object.className = className;
    return object;
}

[[noreturn]] void ThrowNullPointer(std::string_view what) {
    // For a null URI text, what() reads "java.lang.NullPointerException: The URI text is null".
    throw JavaException("java.lang.NullPointerException", std::string(what) + " is null");
}

// An intent setter: changes the intent and answers it, as Java's builder style does.
Method IntentSetter(std::vector<std::string_view> parameters,
                    std::function<void(AndroidRuntime::Intent&, const Use&)> set) {
    return {std::move(parameters), [set = std::move(set)](Use& use) -> JavaValue {
                set(use.state.Object(use.self).intent, use);
                // Refers to the same object and not to a copy, so chained setters all change one
                // intent.
                return use.state.Reference(use.self);
            }};
}

ClassModel IntentClass() {
    ClassModel model;
    // The value's type decides how a field can be read: the actions and extras are texts, while
    // the flags are 32-bit integers and throw when asked for as a text.
    model.constants = {
        {"ACTION_VIEW", "android.intent.action.VIEW"},
        {"ACTION_SEND", "android.intent.action.SEND"},
        {"ACTION_MAIN", kActionMain},
        {"ACTION_CHOOSER", kActionChooser},
        {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
        {"EXTRA_TEXT", "android.intent.extra.TEXT"},
        {"EXTRA_TITLE", kExtraTitle},
        {"FLAG_ACTIVITY_NEW_TASK", kFlagActivityNewTask},
        {"FLAG_ACTIVITY_CLEAR_TASK", kFlagActivityClearTask},
    };
    // The only constructor takes no arguments; action, data and the rest are filled in through the
    // setters.
    model.constructor =
        Method{{}, [](Use& use) -> JavaValue { return use.state.Add(Of(java::kIntent)); }};
    model.methods = {
        {"setAction",
         IntentSetter({kString},
                      [](auto& intent, const Use& use) { intent.action = Text(use, 0); })},
        {"setType",
         IntentSetter({kString}, [](auto& intent, const Use& use) { intent.type = Text(use, 0); })},
        {"setPackage",
         IntentSetter({kString},
                      [](auto& intent, const Use& use) { intent.packageName = Text(use, 0); })},
        {"setData", IntentSetter({java::kUri},
                                 [](auto& intent, const Use& use) {
                                     const std::uint64_t uri = ObjectId(use, 0);
                                     // Copies the URI's text, so the intent keeps no link to the
                                     // URI object. A null URI clears the data.
                                     intent.data =
                                         uri == 0 ? std::string() : use.state.Object(uri).text;
                                 })},
        {"setFlags",
         IntentSetter({kInt}, [](auto& intent, const Use& use) { intent.flags = Int(use, 0); })},
        {"addFlags",
         IntentSetter({kInt}, [](auto& intent, const Use& use) { intent.flags |= Int(use, 0); })},
        {"addCategory", IntentSetter({kString},
                                     [](auto& intent, const Use& use) {
                                         // Appended without a check, so a category added twice is
                                         // listed twice.
                                         intent.categories.push_back(Text(use, 0));
                                     })},
        {"putExtra", IntentSetter({kString, kString},
                                  [](auto& intent, const Use& use) {
                                      const std::string& key = Text(use, 0);
                                      // An extra set again replaces the old one and moves to the
                                      // end: subject, text, then subject again leaves text,
                                      // subject. The key refers to the call's argument, so erasing
                                      // from extras does not invalidate it.
                                      std::erase_if(intent.extras, [&](const auto& extra) {
                                          return extra.first == key;
                                      });
                                      intent.extras.emplace_back(key, Text(use, 1));
                                  })},
        {"getAction",
         {{}, [](Use& use) -> JavaValue { return use.state.Object(use.self).intent.action; }}},
    };
    model.staticMethods = {
        {"createChooser",
         {{java::kIntent, kString},
          [](Use& use) -> JavaValue {
              const std::uint64_t target = ObjectId(use, 0);
              if (target == 0) {
                  ThrowNullPointer("The intent to choose for");
              }
              ObjectState chooser = Of(java::kIntent);
              // Holds the target's number, not a copy of its intent. The target's own action and
              // extras are not merged into the chooser.
              chooser.targetId = target;
              chooser.intent.action = kActionChooser;
              // A null title is still recorded, as an extra with empty text.
              chooser.intent.extras.emplace_back(kExtraTitle, Text(use, 1));
              return use.state.Add(std::move(chooser));
          }}},
    };
    return model;
}

ClassModel UriClass() {
    ClassModel model;
    model.staticMethods = {
        {"parse",
         {{kString},
          [](Use& use) -> JavaValue {
              // Tested here because Text would turn null into an empty text, which is accepted.
              if (use.arguments[0].isNull()) {
                  ThrowNullPointer("The URI text");
              }
              ObjectState uri = Of(java::kUri);
              // The text is kept as given and not checked for URI syntax, so toString answers
              // exactly what was passed to parse.
              uri.text = Text(use, 0);
              return use.state.Add(std::move(uri));
          }}},
    };
    model.methods = {
        {"toString", {{}, [](Use& use) -> JavaValue { return use.state.Object(use.self).text; }}},
    };
    return model;
}

ClassModel ProcessClass() {
    ClassModel model;
    model.staticMethods = {
        {"myPid", {{}, [](Use& use) -> JavaValue { return use.state.processId; }}},
        {"killProcess",
         {{kInt},
          [](Use& use) -> JavaValue {
              // Only records the number; no process is ended, and a number other than processId is
              // recorded just the same.
              use.state.killedProcesses.push_back(Int(use, 0));
              return {};
          }}},
    };
    return model;
}

ClassModel PlayerActivityClass() {
    ClassModel model;
    model.staticFields = {
        {java::kCurrentActivityField,
         [](Use& use) -> JavaValue {
             // The activity is made on the first read and its number kept, so later reads refer to
             // the same object. An activityId of 0 means it has not been made yet.
             if (use.state.activityId == 0) {
                 use.state.activityId = use.state.Add(Of(java::kPlayerActivity)).id();
             }
             return use.state.Reference(use.state.activityId);
         }},
    };
    model.methods = {
        {"startActivity",
         {{java::kIntent},
          [](Use& use) -> JavaValue {
              const std::uint64_t intent = ObjectId(use, 0);
              if (intent == 0) {
                  ThrowNullPointer("The intent to start");
              }
              // Takes a snapshot because the intent object remains open to setters after the call,
              // and those must not alter what was recorded.
              use.state.startedActivities.push_back(use.state.Snapshot(intent));
              return {};
          }}},
        {"finish",
         {{},
          [](Use& use) -> JavaValue {
              // Only counts. The activity stays the current one, so a second call makes the count
              // 2.
              ++use.state.finishedActivities;
              return {};
          }}},
        {"getPackageManager",
         {{},
          [](Use& use) -> JavaValue {
              // Made on first use and then shared, so repeated calls answer the same object
              // number.
              if (use.state.packageManagerId == 0) {
                  use.state.packageManagerId = use.state.Add(Of(java::kPackageManager)).id();
              }
              return use.state.Reference(use.state.packageManagerId);
          }}},
    };
    return model;
}

ClassModel PackageManagerClass() {
    ClassModel model;
    model.methods = {
        {"getLaunchIntentForPackage",
         {{kString},
          [](Use& use) -> JavaValue {
              const std::string& packageId = Text(use, 0);
              if (!use.state.IsInstalled(packageId)) {
                  // The null value becomes a null reference in the caller. Passing that on to
                  // startActivity throws a NullPointerException, so callers test it first.
                  return {};
              }
              // Each call makes a new intent, so setters used on one launch intent do not show in
              // the next.
              ObjectState launch = Of(java::kIntent);
              launch.intent.action = kActionMain;
              launch.intent.categories.emplace_back(kCategoryLauncher);
              launch.intent.packageName = packageId;
              return use.state.Add(std::move(launch));
          }}},
    };
    return model;
}

ClassModel AppToolClass() {
    ClassModel model;
    model.constructor = Method{{}, [](Use& use) -> JavaValue {
                                   // Counted in the constructor, so the count rises with each
                                   // object made, whether or not it is used afterwards.
                                   ++use.state.toolObjects;
                                   return use.state.Add(Of(java::kAppTool));
                               }};
    model.methods = {
        {"showToast",
         {{java::kPlayerActivity, kString},
          [](Use& use) -> JavaValue {
              // The activity comes first, then the text. A null activity is recorded as 0 and a
              // null text as empty; neither throws.
              use.state.toasts.push_back({ObjectId(use, 0), Text(use, 1)});
              return {};
          }}},
        {"setVibrator",
         {{java::kPlayerActivity, kInt},
          [](Use& use) -> JavaValue {
              // The time is stored unchanged, so zero and negative values are recorded too.
              use.state.vibrations.push_back({ObjectId(use, 0), Int(use, 1)});
              return {};
          }}},
    };
    return model;
}

const std::map<std::string_view, ClassModel>& Classes() {
    // Built once, on first use. The keys are views of constants that live as long as the program.
    // The models hold no device state, which reaches them through each Use, so one table serves
    // every device.
    static const std::map<std::string_view, ClassModel> classes = {
        {java::kIntent, IntentClass()},
        {java::kUri, UriClass()},
        {java::kProcess, ProcessClass()},
        {java::kPlayerActivity, PlayerActivityClass()},
        {java::kPackageManager, PackageManagerClass()},
        {java::kAppTool, AppToolClass()},
    };
    return classes;
}

}  // namespace

const ClassModel* FindClass(std::string_view className) {
    const auto& classes = Classes();
    auto found = classes.find(className);
    // Names match exactly, by full class name. The pointer stays valid for the rest of the run
    // because the table never changes; null means the class is unknown.
    return found == classes.end() ? nullptr : &found->second;
}

}  // namespace engine::android

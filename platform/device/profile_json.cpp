// Device profiles to and from JSON. One list of fields drives both directions.

#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/device.h"
#include "platform/device/names.h"
#include "platform/files/regular_file.h"

namespace engine {
namespace {

using nlohmann::json;

// Converts device profiles between JSON and DeviceProfile by passing a Reader or a Writer over the
// same list of fields. Load reads the file and hands its text to Parse, which hands the parsed
// value to FromJson, where the checks are made. This one key stays out of the shared list because
// its default can be worked out only after the platform has been read. Problems in the text or its
// values surface as DeviceProfileError.
constexpr const char* kDevelopmentRunKey = "desktopDevelopmentRun";

// Calls visit(key, field) for every field but desktopDevelopmentRun, whose default depends on
// the platform; integer fields also get their smallest allowed value.
template <class Profile, class Visit>
void VisitFields(Profile& profile, Visit&& visit) {
    // Profile is deduced as const when writing, so the one list serves both directions. A field
    // added to DeviceProfile but not here is neither read nor written, and its key is refused as
    // unknown.
    visit("platform", profile.platform);
    visit("screenWidth", profile.screenWidth, 1);
    visit("screenHeight", profile.screenHeight, 1);
    visit("systemLanguage", profile.systemLanguage);
    visit("internetReachability", profile.internetReachability);
    visit("graphicsDeviceVendor", profile.graphicsDeviceVendor);
    visit("graphicsDeviceVendorId", profile.graphicsDeviceVendorId, 0);
    visit("graphicsMemorySize", profile.graphicsMemorySize, 0);
    visit("systemMemorySize", profile.systemMemorySize, 0);
    visit("processorCount", profile.processorCount, 1);
    visit("productName", profile.productName);
    visit("packageId", profile.packageId);
    visit("appPackagePath", profile.appPackagePath);
    visit("packageDataFolder", profile.packageDataFolder);
    visit("writableDataFolder", profile.writableDataFolder);
    visit("sleepTimeout", profile.sleepTimeout, kSleepSystemSetting);
}

[[noreturn]] void Fail(std::string_view key, const std::string& problem) {
    throw DeviceProfileError("Device profile key \"" + std::string(key) + "\": " + problem);
}

// Integers are named without their value, while other numbers are quoted: 1080.5 gives "the number
// 1080.5".
std::string KindOf(const json& value) {
    if (value.is_number_integer()) {
        return "an integer";
    }
    if (value.is_number()) {
        return "the number " + value.dump();
    }
    if (value.is_null()) {
        return "null";
    }
    const std::string type = value.type_name();
    return (value.is_object() || value.is_array() ? "an " : "a ") + type;
}

// Each call operator reads one field and leaves it untouched when its key is absent, which is how
// defaults survive. Find notes every key asked for, so RejectUnknownKeys must run after the last
// field has been read.
class Reader {
  public:
    explicit Reader(const json& object) : object_(object) {}

    void operator()(std::string_view key, int& field, int minimum) {
        const json* value = Find(key);
        if (value == nullptr) {
            return;
        }
        if (!value->is_number_integer()) {
            Fail(key, "expected an integer, got " + KindOf(*value));
        }
        // Positive numbers parse as unsigned; anything past int's range is out of range anyway.
        const bool fits = value->is_number_unsigned()
                              ? value->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                              : value->get<std::int64_t>() <= std::numeric_limits<int>::max();
        // The 0 is only a filler, since the next test refuses the value on !fits first.
        const std::int64_t number = fits ? value->get<std::int64_t>() : 0;
        if (!fits || number < minimum) {
            Fail(key, "expected an integer from " + std::to_string(minimum) + " to " +
                          std::to_string(std::numeric_limits<int>::max()) + ", got " +
                          value->dump());
        }
        field = static_cast<int>(number);
    }

    void operator()(std::string_view key, std::string& field) {
        if (const json* value = Find(key)) {
            field = Text(key, *value);
        }
    }

    void operator()(std::string_view key, bool& field) {
        if (const json* value = Find(key)) {
            if (!value->is_boolean()) {
                Fail(key, "expected true or false, got " + KindOf(*value));
            }
            field = value->get<bool>();
        }
    }

    // The constraint keeps plain integers out, so an int field visited without a minimum does not
    // compile.
    template <class Enum>
    requires std::is_enum_v<Enum>
    void operator()(std::string_view key, Enum& field) {
        if (const json* value = Find(key)) {
            const std::string name = Text(key, *value);
            const std::optional<Enum> named = ValueNamed<Enum>(name);
            if (!named) {
                Fail(key, "unknown name \"" + name + "\"; expected " + ListNames<Enum>());
            }
            field = *named;
        }
    }

    const json* Find(std::string_view key) {
        // Noted even when the key is absent from the object, because the set lists what is
        // allowed, not what was found.
        known_.emplace(key);
        auto found = object_.find(key);
        // Points into the caller's JSON object, which has to outlive the reader's use of it.
        return found == object_.end() ? nullptr : &*found;
    }

    // Keys that no field reads are likely misspellings: refuse them.
    void RejectUnknownKeys() const {
        for (const auto& [key, value] : object_.items()) {
            if (!known_.contains(key)) {
                Fail(key, "not a device profile key");
            }
        }
    }

  private:
    static std::string Text(std::string_view key, const json& value) {
        if (!value.is_string()) {
            Fail(key, "expected a text, got " + KindOf(value));
        }
        return value.get<std::string>();
    }

    const json& object_;
    std::set<std::string, std::less<>> known_;
};

// Mirrors Reader's call shapes so that VisitFields can drive either one. It checks no ranges: a
// field set out of range in code is written as it is and refused when read back.
class Writer {
  public:
    explicit Writer(json& object) : object_(object) {}

    void operator()(std::string_view key, int field, int /*minimum*/) { Put(key, field); }
    template <class Value>
    void operator()(std::string_view key, const Value& field) {
        if constexpr (std::is_enum_v<Value>) {
            // Stores the name rather than the number, so reordering an enumeration does not change
            // the meaning of saved profiles.
            Put(key, std::string(NameOf(field)));
        } else {
            Put(key, field);
        }
    }

  private:
    template <class Value>
    void Put(std::string_view key, const Value& value) {
        object_[std::string(key)] = value;
    }

    json& object_;
};

}  // namespace

DeviceProfile DeviceProfile::FromJson(const json& json) {
    if (!json.is_object()) {
        throw DeviceProfileError("A device profile is a JSON object, got " + KindOf(json));
    }
    DeviceProfile profile;
    Reader reader(json);
    VisitFields(profile, reader);
    // Needs the platform just read. {"platform": "WindowsEditor"} yields true here and {} yields
    // false, as the default platform is Android; the next line lets an explicit key override that.
    profile.desktopDevelopmentRun = IsEditor(profile.platform);
    reader(kDevelopmentRunKey, profile.desktopDevelopmentRun);
    reader.RejectUnknownKeys();
    // Only an explicit true can get here with a platform that is no editor, such as {"platform":
    // "Android", "desktopDevelopmentRun": true}.
    if (profile.desktopDevelopmentRun && !IsEditor(profile.platform)) {
        Fail(kDevelopmentRunKey, "only an editor platform runs on a development desktop, not " +
                                     std::string(ToString(profile.platform)));
    }
    return profile;
}

DeviceProfile DeviceProfile::Parse(std::string_view text) {
    json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::exception& error) {  // a syntax error or a number out of range
        throw DeviceProfileError(std::string("A device profile is not valid JSON: ") +
                                 error.what());
    }
    // Stays outside the try block, so errors about single keys are not reported as invalid JSON.
    return FromJson(parsed);
}

DeviceProfile DeviceProfile::Load(const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadRegularFile(file, std::numeric_limits<std::uint64_t>::max());
    } catch (const std::runtime_error& error) {
        throw DeviceProfileError("Cannot read the device profile " + file.string() + ": " +
                                 error.what());
    }
    // A separate try block, because DeviceProfileError is itself a runtime_error: under the
    // handler above, a bad key would be reported as an unreadable file. Here the file's path is
    // put in front of the message.
    try {
        return Parse(text);
    } catch (const DeviceProfileError& error) {
        throw DeviceProfileError(file.string() + ": " + error.what());
    }
}

json DeviceProfile::ToJson() const {
    json object = json::object();
    Writer writer(object);
    VisitFields(*this, writer);
    // Written even when it equals the platform's default, so the output holds every key.
    writer(kDevelopmentRunKey, desktopDevelopmentRun);
    return object;
}

}  // namespace engine

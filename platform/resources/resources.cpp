/*
 * Looks up named JSON templates in the current device's app package and can build objects from
 * them. LoadTemplate checks the name and searches one shared map; on a miss it reads and parses
 * the entry, then stores the result. Instantiate goes through the same lookup, so repeated use
 * does not parse again.
 */
#include "platform/resources.h"

#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/content/zip_archive.h"
#include "platform/device.h"

namespace engine {

namespace {

struct LoadedTemplates {
    std::mutex mutex;
    // By package (path, size and time of its last change) and name; an empty entry remembers a
    // name the package lacks.
    std::map<std::tuple<std::string, std::uintmax_t, std::int64_t, std::string>,
             std::shared_ptr<const Template>>
        byPackage;
};

LoadedTemplates& Loaded() {
    static LoadedTemplates loaded;
    return loaded;
}

}  // namespace

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view name) {
    const std::string entry = "res/" + std::string(name) + ".json";
    // An empty name would still form "res/.json", so it is refused separately.
    if (name.empty() || !IsSafeEntryName(entry)) {
        throw ContentError("Unsafe built-in template name \"" + std::string(name) + "\"");
    }
    const std::filesystem::path package = Device::profile().appPackagePath;
    std::error_code code;
    // These overloads report through code instead of throwing, so a missing package still yields a
    // key and the failure is left to opening the archive.
    const std::uintmax_t size = std::filesystem::file_size(package, code);
    const auto changed = std::filesystem::last_write_time(package, code);
    auto key = std::make_tuple(package.string(), size,
                               static_cast<std::int64_t>(changed.time_since_epoch().count()),
                               std::string(name));
    LoadedTemplates& loaded = Loaded();
    // Held through reading and parsing, so threads asking for one name parse it once. A throw
    // stores nothing, and the next call tries again.
    const std::lock_guard lock(loaded.mutex);
    if (const auto found = loaded.byPackage.find(key); found != loaded.byPackage.end()) {
        return found->second;
    }
    const ZipArchive archive{package};
    std::shared_ptr<const Template> parsed;
    if (archive.Has(entry)) {
        parsed = Template::Parse(std::string(name), archive.Read(entry));
    }
    loaded.byPackage.emplace(std::move(key), parsed);
    return parsed;
}

Ref<GameObject> Resources::Instantiate(std::string_view name, Transform* parent) {
    const std::shared_ptr<const Template> source = LoadTemplate(name);
    return source ? engine::Instantiate(*source, parent) : Ref<GameObject>();
}

}  // namespace engine

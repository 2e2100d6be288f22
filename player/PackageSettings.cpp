/*
 * Copies an app package entry by entry, replacing only the server addresses in its framework
 * settings. Everything is read and checked before Write is called, so a package that fails a check
 * leaves no copy behind.
 */
#include "player/PackageSettings.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/common/FrameworkSettings.h"
#include "platform/content/zip_archive.h"
#include "platform/content/zip_writer.h"

namespace player {

void WritePackageForServers(const std::filesystem::path& package,
                            const std::filesystem::path& destination, const std::string& gateUrl,
                            const std::string& contentUrl) {
    const engine::ZipArchive source(package);
    const std::string settingsEntry = "assets/" + std::string(FrameworkSettings::kFileName);
    if (!source.Has(settingsEntry)) {
        throw std::runtime_error(package.string() + " has no " + settingsEntry +
                                 ": the player cannot point it at its servers");
    }
    // With exceptions turned off, text that cannot be parsed gives a discarded value; that is not
    // an object either, so the one check below covers both cases.
    nlohmann::json settings = nlohmann::json::parse(source.Read(settingsEntry), nullptr, false);
    if (!settings.is_object()) {
        throw std::runtime_error(settingsEntry + " of " + package.string() +
                                 " is not a JSON object");
    }
    settings["Test_ServerIP"] = gateUrl;
    settings["Release_ServerIP"] = gateUrl;
    settings["Test_Down_URL"] = contentUrl;
    settings["Release_Down_URL"] = contentUrl;
    // Validates what the app will read.
    FrameworkSettings::Parse(settings.dump());

    engine::ZipWriter copy;
    for (const std::string& name : source.EntryNames()) {
        // Names ending in a slash are folder entries without content and are left out of the copy.
        if (!name.ends_with("/")) {
            copy.Add(name, name == settingsEntry ? settings.dump(2) : source.Read(name));
        }
    }
    std::filesystem::create_directories(destination.parent_path());
    copy.Write(destination);
}

}  // namespace player

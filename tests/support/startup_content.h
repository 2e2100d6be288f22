#pragma once
// Content for the start-up screens, built by the content builder: the sample game's download
// panel template in the app package and its localisation table as a first-package file, framework settings that point at
// loopback servers, and as asked first-package data files, the code files (the probe module and
// the interface descriptors) and the game's login and main-scene templates.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/content_fixture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace test_support {

struct StartupContent {
    std::string version = "1.0.0";
    // The game server's gate address and the content server's download address.
    std::string serverIP = "http://127.0.0.1:9/";
    std::string downloadURL = "http://127.0.0.1:9/";
    // First-package files under "DownLoad/Datas/", by name.
    std::map<std::string, std::string> datas;
    // The hot-update module and its descriptors, as the code loader reads them.
    bool code = false;
    // "loginprefab" and "hotprefab" under "Prefabs/Other/", and the main scene "world".
    bool gameTemplates = false;
    // A component type the two templates carry, when set.
    std::string prefabComponent;

    // Writes the source into folder / "source" and builds it into folder / name.
    content_builder::BuildOutput Build(const TempDir& temp, const std::string& name) const {
        const std::filesystem::path source = temp / (name + "-source");
        const std::filesystem::path game = test_paths::SourceDir() / "game";
        nlohmann::json content{{"version", version},
                               {"bundles", nlohmann::json::array()},
                               {"files", nlohmann::json::array()}};
        content["files"].push_back({{"file", "DownLoad/Datas/LocalLanguage.txt"},
                                    {"source", "LocalLanguage.txt"},
                                    {"first", true}});
        content["res"] = {{{"file", "DownLoadPanel.json"}, {"source", "DownLoadPanel.json"}}};
        Copy(game / "datas/LocalLanguage.txt", source / "LocalLanguage.txt");
        Copy(game / "templates/DownLoadPanel.json", source / "DownLoadPanel.json");

        nlohmann::json settings =
            nlohmann::json::parse(ReadFile(ContentSource() / "frameworksettings.json"));
        settings["Release_ServerIP"] = serverIP;
        settings["Release_Down_URL"] = downloadURL;
        Put(source / "frameworksettings.json", settings.dump());

        for (const auto& [file, text] : datas) {
            Put(source / "datas" / file, text);
            content["files"].push_back(
                {{"file", "DownLoad/Datas/" + file}, {"source", "datas/" + file}, {"first", true}});
        }
        if (code) {
            const std::filesystem::path build = test_paths::BinaryDir().parent_path();
            std::map<std::string, std::filesystem::path> files{
                {"HotUpdate.dll", build / "lib/libhotupdate_probe.so"}};
            for (const char* descriptor : {"mscorlib.dll", "System.dll", "System.Core.dll"}) {
                files[descriptor] = build / "descriptors" / (std::string(descriptor) + ".bytes");
            }
            for (const auto& [dll, from] : files) {
                Copy(from, source / "code" / dll);
                content["files"].push_back({{"file", "DownLoad/AssetBundles/Dll/" + dll + ".bytes"},
                                            {"source", "code/" + dll},
                                            {"first", true}});
            }
        }
        if (gameTemplates) {
            for (const char* prefab : {"loginprefab", "hotprefab"}) {
                nlohmann::json node{{"name", prefab}};
                if (!prefabComponent.empty()) {
                    node["components"] = {{{"type", prefabComponent}}};
                }
                Put(source / "templates" / (std::string(prefab) + ".json"), node.dump());
                content["bundles"].push_back(
                    {{"file",
                      "DownLoad/AssetBundles/Prefabs/Other/" + std::string(prefab) + ".bytes"},
                     {"first", true},
                     {"assets",
                      {{{"name", prefab},
                        {"type", "template"},
                        {"source", "templates/" + std::string(prefab) + ".json"}}}}});
            }
            Copy(ContentSource() / "scenes/world.json", source / "scenes/world.json");
            content["bundles"].push_back(
                {{"file", "DownLoad/AssetBundles/Scenes/world.bytes"},
                 {"first", true},
                 {"assets",
                  {{{"name", "world"}, {"type", "scene"}, {"source", "scenes/world.json"}}}}});
        }
        Put(source / "content.json", content.dump());
        return content_builder::Build(source, temp / name, TestSigningKey());
    }

  private:
    static void Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }
    static void Put(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
};

}  // namespace test_support

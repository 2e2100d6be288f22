#pragma once
// The hot-update code loader: a script component the start-up driver adds once the content is
// ready. When it starts, within that one frame, it
//   1. reads "HotUpdate.dll" and then each of AOTMetaAssemblyNames from the writable data folder
//      + "/DownLoad/AssetBundles/Dll/" + name + ".bytes" into s_assetDatas; a file that cannot
//      be read ends the work there: nothing is loaded and m_LoadDllComplete is not run;
//   2. checks the four files (below);
//   3. checks the running framework against each descriptor in superset mode, logging
//      "LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}" with the name, the mode's name and the
//      result's name;
//   4. loads "HotUpdate.dll" into the process (a module that cannot be loaded is logged and ends
//      the work);
//   5. runs m_LoadDllComplete once, if set, and clears it.
//
// The check: each file must have the digest (MD5, either case) that the local version file
// ("VersionFile.txt", with its journal applied) gives its entry and, whenever the framework
// settings hold the update signing key, a valid signature file beside it (name + ".sig"). Without
// a key (none in the settings, or no readable settings) only the digests are compared; Global
// warned at start that updates are unchecked. A file that fails is logged with its name and the
// reason, and the entries of the file and of its signature in the local version file are marked
// missing (VersionRecord::MarkMissing), so that the next update check fetches both again. All
// four are checked, so one launch marks every bad file; if any failed, nothing is loaded and
// m_LoadDllComplete is not run.
//
// A descriptor the running framework does not satisfy is logged with its result. MissingSymbols
// means the framework lacks symbols that the module was built against: the module would reach
// for code that is not there, so it is not loaded and m_LoadDllComplete is not run (fetching the
// content again would not help; it needs a newer app). Any other failing result means the
// descriptor could not be checked: it is only logged and the module still loads, as the dynamic
// loader itself refuses a module whose symbols cannot all be bound.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

class LoadDll : public engine::Behaviour {
  public:
    static constexpr std::string_view kHotUpdateDll = "HotUpdate.dll";
    // The folder of the code files, relative to the writable data folder.
    static constexpr std::string_view kDllFolder = "DownLoad/AssetBundles/Dll/";
    // The largest code file read.
    static constexpr std::uint64_t kMaxFileBytes = 256u << 20;

    // Run after the module has been loaded; set by the start-up driver.
    std::function<void()> m_LoadDllComplete;

    // The bytes read, by assembly name; kept for the rest of the process.
    static std::map<std::string, std::vector<std::uint8_t>, std::less<>> s_assetDatas;

    // "mscorlib.dll", "System.dll", "System.Core.dll": the descriptors, in loading order.
    static const std::vector<std::string>& AOTMetaAssemblyNames();
    // The bytes read for dllName; std::out_of_range when no file was read under that name.
    static const std::vector<std::uint8_t>& GetAssetData(std::string_view dllName);
    // The version-file entry of dllName's file: kDllFolder + dllName + ".bytes".
    static std::string EntryName(std::string_view dllName);

  protected:
    void Start() override;

  private:
    // Reads the four files; runs onDownloadComplete once all are read.
    static void DownLoadAssets(const std::function<void()>& onDownloadComplete);
    void StartGame();
    // Whether every file read passed the check; marks those that did not.
    static bool CheckCodeFiles();
    // Whether the running framework offers every descriptor's symbols.
    static bool LoadMetadataForAOTAssemblies();
};

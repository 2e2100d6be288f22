/*
 * Reads the code files into one static map, checks those bytes, then hands the same bytes to the
 * hot-update runtime, so what is loaded is what was checked, even if the disk changes in between.
 * Control runs straight through: Start passes StartGame to DownLoadAssets as a callback, and
 * StartGame stops at the first stage that fails. Reading must come first, since the later stages
 * fetch their bytes through GetAssetData, which throws for a name never read.
 */
#include "framework/startup/LoadDll.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "framework/common/Global.h"
#include "framework/startup/ContentStore.h"
#include "framework/startup/UpdateSigning.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "platform/device.h"
#include "platform/files/regular_file.h"
#include "platform/hotupdate.h"
#include "platform/log.h"
#include "platform/verify.h"

namespace {

namespace fs = std::filesystem;
namespace hu = engine::hotupdate;

constexpr hu::DescriptorMode kMetadataMode = hu::DescriptorMode::Superset;

// A view, not a copy: it is valid only while the vector lives unchanged.
std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

fs::path DataFolder() {
    return engine::Device::writableDataFolder();
}

// The names read, in reading order.
std::vector<std::string> CodeFileNames() {
    // Reading and checking both walk this list, so a file added here is covered by both.
    std::vector<std::string> names{std::string(LoadDll::kHotUpdateDll)};
    const auto& metadata = LoadDll::AOTMetaAssemblyNames();
    names.insert(names.end(), metadata.begin(), metadata.end());
    return names;
}

// Why bytes, read from file, may not be loaded; none when they may.
std::optional<std::string> CodeFileProblem(const std::vector<std::uint8_t>& bytes,
                                           const fs::path& file,
                                           const DownloadDataEntity* localEntry,
                                           const std::optional<engine::PublicKey>& key) {
    // A file the version file does not list fails, as there is no digest to compare it with.
    if (localEntry == nullptr) {
        return std::string("the local version file has no entry for it");
    }
    const std::string digest = engine::Md5Hex(AsText(bytes));
    if (!engine::SameDigest(digest, localEntry->MD5)) {
        return "its digest " + digest + " is not the local version file's " + localEntry->MD5;
    }
    if (!key) {
        return std::nullopt;
    }
    std::string signature;
    try {
        // concat changes a path in place and adds no separator, so it works on a copy of file:
        // "HotUpdate.dll.bytes" becomes "HotUpdate.dll.bytes.sig".
        signature = engine::ReadSignatureFile(fs::path(file).concat(engine::kSignatureSuffix));
    } catch (const std::exception& error) {
        // With a key set, a signature that cannot be read fails this file like a bad one;
        // returning the reason instead of throwing lets the caller go on to the other files.
        return std::string(error.what());
    }
    return engine::SignatureProblem(AsText(bytes), signature, *key);
}

}  // namespace

// The transparent std::less<> lets GetAssetData look up a string_view without building a string.
std::map<std::string, std::vector<std::uint8_t>, std::less<>> LoadDll::s_assetDatas;

const std::vector<std::string>& LoadDll::AOTMetaAssemblyNames() {
    static const std::vector<std::string> names{"mscorlib.dll", "System.dll", "System.Core.dll"};
    return names;
}

const std::vector<std::uint8_t>& LoadDll::GetAssetData(std::string_view dllName) {
    const auto found = s_assetDatas.find(dllName);
    if (found == s_assetDatas.end()) {
        throw std::out_of_range("No hot-update file has been read for \"" + std::string(dllName) +
                                "\"");
    }
    // A map keeps its elements in place, so this reference survives later insertions of other
    // names; reading the same name again replaces the bytes behind it.
    return found->second;
}

// The result serves both as a path below the data folder and as the key in the version file:
// "System.dll" gives "DownLoad/AssetBundles/Dll/System.dll.bytes".
std::string LoadDll::EntryName(std::string_view dllName) {
    return std::string(kDllFolder) + std::string(dllName) + ".bytes";
}

void LoadDll::Start() {
    // The callback runs before DownLoadAssets returns, so capturing this is enough.
    DownLoadAssets([this] { StartGame(); });
}

void LoadDll::DownLoadAssets(const std::function<void()>& onDownloadComplete) {
    for (const std::string& name : CodeFileNames()) {
        std::string bytes;
        try {
            bytes = engine::ReadRegularFile(DataFolder() / EntryName(name), kMaxFileBytes);
        } catch (const std::exception& error) {
            engine::Log::Error(std::string(error.what()) + "; the hot-update code is not loaded");
            // Files read before the failing one stay in the map, but without the callback nothing
            // goes on to use them.
            return;
        }
        s_assetDatas[name] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    onDownloadComplete();
}

void LoadDll::StartGame() {
    // The check precedes every call into the runtime, so bytes that fail it never get there.
    if (!CheckCodeFiles()) {
        return;
    }
    if (!LoadMetadataForAOTAssemblies()) {
        engine::Log::Error(std::string(kHotUpdateDll) + " is not loaded: the running framework " +
                           "lacks symbols it was built against");
        return;
    }
    try {
        hu::HotUpdateRuntime::Instance().LoadModule(kHotUpdateDll, GetAssetData(kHotUpdateDll));
    } catch (const hu::HotUpdateError& error) {
        engine::Log::Error(std::string(error.what()) + "; the start-up goes no further");
        return;
    }
    if (m_LoadDllComplete) {
        // Moved out and cleared before the call, so the callback may set the member again without
        // disturbing the function that is running. The explicit nullptr is needed because a
        // moved-from std::function is not guaranteed to be empty.
        const std::function<void()> complete = std::move(m_LoadDllComplete);
        m_LoadDllComplete = nullptr;
        complete();
    }
}

bool LoadDll::CheckCodeFiles() {
    const std::optional<engine::PublicKey> key = UpdateSigningKey();
    // Optionals let both be built inside the try and used after it. The store is declared first,
    // so it is destroyed after the record built on it.
    std::optional<ContentStore> store;
    std::optional<VersionRecord> local;
    try {
        store.emplace(DataFolder());
        local.emplace(*store, std::string(VersionFile::kFileName));
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The hot-update code is not loaded: ") +
                           "its digests cannot be read: " + error.what());
        // No file has been compared yet, so none is marked for download.
        return false;
    }
    const VersionDigests digests = VersionDigests::Of(local->entries());
    std::vector<std::string> failed;  // the entries to fetch again
    for (const std::string& name : CodeFileNames()) {
        const std::string entry = EntryName(name);
        const std::optional<std::string> problem =
            CodeFileProblem(GetAssetData(name), DataFolder() / entry, digests.Find(entry), key);
        if (problem) {
            engine::Log::Error(name + " is not loaded: " + *problem);
            // Both names go in even when only one of the two files is bad: a failing "System.dll"
            // adds its ".bytes" entry and the ".bytes.sig" one.
            failed.push_back(entry);
            failed.push_back(entry + std::string(engine::kSignatureSuffix));
        }
    }
    if (failed.empty()) {
        return true;
    }
    try {
        local->MarkMissing(failed);
        engine::Log::Warning(std::string("The hot-update code is not loaded; the files that ") +
                             "failed their check are fetched again at the next update check");
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The files that failed their check cannot be marked ") +
                           "for download: " + error.what());
    }
    // Still false when the marking itself failed: the bad files must not load either way.
    return false;
}

bool LoadDll::LoadMetadataForAOTAssemblies() {
    bool satisfied = true;
    for (const std::string& name : AOTMetaAssemblyNames()) {
        const hu::DescriptorCheck check = hu::HotUpdateRuntime::Instance().LoadInterfaceDescriptor(
            GetAssetData(name), kMetadataMode);
        engine::Log::Info("LoadMetadataForAOTAssembly:" + name + ". mode:" +
                          hu::ModeName(kMetadataMode) + " ret:" + hu::ResultName(check.result));
        if (!check.detail.empty()) {
            engine::Log::Warning(name + ": " + check.detail);
        }
        // Once false it stays false, but the loop goes on so that each descriptor's result reaches
        // the log.
        satisfied = satisfied && check.result != hu::DescriptorResult::MissingSymbols;
    }
    return satisfied;
}

/*
 * Loads assets, sprite atlases, scenes and texts from the downloaded content and keeps them by
 * name. A request looks in the asset cache first, then LoadBundle looks among the loaded bundles,
 * and only then is a file read. LoadObject also counts uses, and UnLoadAsset counts them down
 * until the bundle can go. The static methods all work on the one instance, so its maps are shared
 * by every caller.
 */
#include "framework/assets/AssetMgr.h"

#include <algorithm>
#include <cctype>

#include "framework/common/IOUtil.h"
#include "framework/common/PathUtil.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/log.h"

namespace {

constexpr const char* kBundleFolder = "DownLoad/AssetBundles/";

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

engine::Ref<engine::Asset> AssetOf(engine::AssetBundle* bundle, const std::string& name) {
    return bundle != nullptr ? bundle->LoadAsset(name) : engine::Ref<engine::Asset>();
}

}  // namespace

AssetMgr& AssetMgr::Self() {
    return *Instance();
}

void AssetMgr::OnAwake() {
    if (engine::IsPhone(engine::Device::platform())) {
        m_LOADTYPE = LOADTYPE::BUNDLE;
    }
}

std::string AssetMgr::GetDataFilePath(const std::string& fileName) {
    if (!EditorModel) {
        return engine::Device::writableDataFolder() + "/" + fileName;
    }
    return PathUtil::GetDataFilePath(fileName);
}

engine::AssetBundle* AssetMgr::LoadBundle(const std::string& bundlePath,
                                          const std::string& bundleName) {
    // A null entry counts as found: a bundle that failed once gives null again without another
    // read or log line, until UnLoadBundle erases it.
    if (auto found = m_AssetBundleDic.find(bundleName); found != m_AssetBundleDic.end()) {
        return found->second.get();
    }
    std::unique_ptr<engine::AssetBundle> bundle;
    // Whatever the failure (bad content, no memory, anything the decoders throw), the bundle is
    // absent from now on and the game goes on.
    std::string failure;
    try {
        bundle = m_BundleReader(bundlePath);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!bundle) {
        if (failure.empty()) {
            failure = "the reader gave no bundle";
        }
        // What was looked for and why, then the bare path line that callers know.
        engine::Log::Error("AssetMgr: bundle '" + bundleName + "' could not be loaded from " +
                           bundlePath + ": " + failure);
        engine::Log::Error(bundlePath);
    }
    return (m_AssetBundleDic[bundleName] = std::move(bundle)).get();
}

// The argument is the name LoadBundle stored the bundle under, not a file path. Erasing the entry,
// even a null one, lets the next load read the file again.
void AssetMgr::UnLoadBundle(const std::string& bundlePath) {
    auto found = m_AssetBundleDic.find(bundlePath);
    if (found == m_AssetBundleDic.end()) {
        return;
    }
    if (found->second) {
        found->second->Unload();
    }
    m_AssetBundleDic.erase(found);
}

engine::Ref<engine::Asset> AssetMgr::LoadObject(const std::string& folder,
                                                const std::string& pathName,
                                                const std::string& /*suffix*/) {
    AssetMgr& self = Self();
    // folder must end in its own slash, since the path is joined without one. In EDITOR mode
    // nothing is loaded, and the result is whatever the cache already holds.
    if (!self.m_CacheDic.contains(pathName) && self.m_LOADTYPE != LOADTYPE::EDITOR) {
        auto* bundle = self.LoadBundle(
            GetDataFilePath(kBundleFolder + folder + pathName + ".bytes"), pathName);
        self.m_CacheDic[pathName] = AssetOf(bundle, pathName);
    }
    // Counted even when the load gave nothing, so each LoadObject can be paired with one
    // UnLoadAsset.
    ++self.m_AssetDic[pathName];
    auto cached = self.m_CacheDic.find(pathName);
    return cached == self.m_CacheDic.end() ? engine::Ref<engine::Asset>() : cached->second;
}

// Here the slash is added and the file name lowered, while the maps keep the caller's spelling:
// folder "UI" and name "Common" read "UI/common.bytes" under the key "Common". No use is counted,
// so UnLoadAsset alone drops the cached asset but leaves the bundle loaded.
void AssetMgr::LoadCommonBundle(const std::string& folder, const std::string& pathName) {
    AssetMgr& self = Self();
    if (self.m_CacheDic.contains(pathName) || self.m_LOADTYPE != LOADTYPE::BUNDLE) {
        return;
    }
    auto* bundle = self.LoadBundle(
        GetDataFilePath(kBundleFolder + folder + "/" + Lower(pathName) + ".bytes"), pathName);
    self.m_CacheDic[pathName] = AssetOf(bundle, pathName);
}

engine::Ref<engine::SpriteAtlas> AssetMgr::LoadSpriteAtlas(const std::string& spriteAtlasName) {
    AssetMgr& self = Self();
    if (!self.m_CacheDic.contains(spriteAtlasName) && self.m_LOADTYPE != LOADTYPE::EDITOR) {
        auto* bundle = self.LoadBundle(
            GetDataFilePath(std::string(kBundleFolder) + "Sprite/" + spriteAtlasName + ".bytes"),
            spriteAtlasName);
        // Leaves before the asset cache is touched; the failure is remembered only by LoadBundle's
        // null entry.
        if (bundle == nullptr) {
            return {};
        }
        self.m_CacheDic[spriteAtlasName] = bundle->LoadAsset(spriteAtlasName);
    }
    auto cached = self.m_CacheDic.find(spriteAtlasName);
    return cached == self.m_CacheDic.end() ? engine::Ref<engine::SpriteAtlas>()
                                           : cached->second.As<engine::SpriteAtlas>();
}

void AssetMgr::UnLoadAsset(const std::string& pathName, bool force) {
    AssetMgr& self = Self();
    // The cached asset goes at once, whatever the count. While the bundle stays loaded, the next
    // LoadObject takes the asset from it again without reading the file.
    self.m_CacheDic.erase(pathName);
    auto count = self.m_AssetDic.find(pathName);
    if (count == self.m_AssetDic.end()) {
        return;
    }
    // After two loads, the first unload brings the count to 1 and keeps the bundle; the second
    // brings it to 0 and releases it. With force the first one releases it.
    if (!force && --count->second > 0) {
        return;
    }
    self.m_AssetDic.erase(count);
    self.UnLoadBundle(pathName);
}

// Null means either that the bundle failed or that the scene was loaded synchronously.
// loadCallBack runs only after a synchronous load; an asynchronous caller follows the returned
// operation instead.
std::shared_ptr<engine::SceneLoadOperation> AssetMgr::LoadSceneAsyn(
    const std::string& sceneName, bool isAsyn, const std::function<void()>& loadCallBack) {
    AssetMgr& self = Self();
    auto* bundle = self.LoadBundle(
        GetDataFilePath(std::string(kBundleFolder) + "Scenes/" + Lower(sceneName) + ".bytes"),
        sceneName);
    if (bundle == nullptr) {
        return nullptr;
    }
    if (isAsyn) {
        return engine::SceneManager::LoadSceneAsync(sceneName);
    }
    engine::SceneManager::LoadScene(sceneName);
    if (loadCallBack) {
        loadCallBack();
    }
    return nullptr;
}

// Needs the same spelling as LoadSceneAsyn was given, because only the file name is lowered, not
// the key.
void AssetMgr::UnLoadScene(const std::string& sceneName) {
    Self().UnLoadBundle(sceneName);
}

std::string AssetMgr::LoadText(const std::string& pathName) {
    AssetMgr& self = Self();
    // An empty text is cached like any other, so a file whose fetch failed is not tried again by
    // later calls.
    auto found = self.m_TextConfigDic.find(pathName);
    if (found == self.m_TextConfigDic.end()) {
        std::string text =
            EditorModel ? LoadFile(GetDataFilePath("DownLoad/" + pathName)) : GetFileText(pathName);
        found = self.m_TextConfigDic.emplace(pathName, std::move(text)).first;
    }
    return found->second;
}

std::string AssetMgr::GetFileText(const std::string& fileName) {
    return IOUtil::GetFileText(engine::Device::writableDataFolder() + "/DownLoad/" + fileName);
}

std::string AssetMgr::LoadFile(const std::string& path) {
    auto request = engine::WebRequest::Fetch(path);
    return request->succeeded() ? request->text() : std::string();
}

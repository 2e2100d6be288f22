#pragma once
// Loads templates, sounds and sprite atlases from bundles, scenes from scene bundles, and text
// files, from the content the start-up code unpacked or downloaded. Bundles and assets are kept
// in maps by name; templates handed out are counted, and a bundle is unloaded when its count
// falls to zero. Main thread only: every operation reaches the one instance, made on first use.
// A bundle's path is the writable data folder's "DownLoad/AssetBundles/" + folder + name +
// ".bytes" (the package data folder's while EditorModel is set; a device profile without a
// writable data folder throws DeviceProfileError). A bundle that cannot be read is logged, a line
// naming it, where it was looked for and why, then its bare path, and stays absent without being
// read again.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/core/SingletonMono.h"
#include "platform/content.h"
#include "platform/scene/scene_manager.h"

class AssetMgr : public SingletonMono<AssetMgr> {
  public:
    // EDITOR loads no bundle: LoadObject and LoadSpriteAtlas answer absent. OnAwake picks BUNDLE
    // on Android and iPhone.
    enum class LOADTYPE : std::int32_t { EDITOR = 0, BUNDLE = 1 };

    // Read files from the package data folder instead of the writable data folder.
    static inline bool EditorModel = false;

    // The asset pathName of the bundle folder + pathName (taken as given: callers lower-case
    // it), loaded at the first call and cached, absent results too; suffix has no effect. Every
    // call counts one reference of pathName for UnLoadAsset. Absent when the bundle cannot be
    // read or holds no such asset.
    static engine::Ref<engine::Asset> LoadObject(const std::string& folder,
                                                 const std::string& pathName,
                                                 const std::string& suffix);
    // Loads the bundle folder + "/" + pathName in lower case and caches its asset pathName,
    // without counting a reference; does nothing when pathName is cached or outside BUNDLE mode.
    static void LoadCommonBundle(const std::string& folder, const std::string& pathName);
    // The atlas of that name from the bundle "Sprite/" + spriteAtlasName, cached and not
    // counted; absent when the bundle cannot be read or its asset of that name is no atlas.
    static engine::Ref<engine::SpriteAtlas> LoadSpriteAtlas(const std::string& spriteAtlasName);
    // Drops the cached asset and counts one reference of pathName down; at zero, or at once
    // with force, unloads the bundle loaded under pathName, which ends every asset taken from
    // it. A name with no references only loses its cache entry.
    static void UnLoadAsset(const std::string& pathName, bool force);
    // Loads the bundle "Scenes/" + sceneName in lower case, then the scene: with isAsyn, starts
    // an asynchronous load and answers its operation (loadCallBack is not called); otherwise
    // loads it at once, calls loadCallBack when set and answers absent.
    // Absent when the scene's bundle cannot be loaded, and after a load at once.
    static std::shared_ptr<engine::SceneLoadOperation> LoadSceneAsyn(
        const std::string& sceneName, bool isAsyn, const std::function<void()>& loadCallBack);
    // Unloads the scene's bundle; nothing when it is not loaded.
    static void UnLoadScene(const std::string& sceneName);
    // The text of "DownLoad/" + pathName in the writable data folder (a byte-order mark dropped;
    // fetched from the package data folder while EditorModel is set), read once and then
    // answered from the cache; "" for a missing file, and that is cached too.
    static std::string LoadText(const std::string& pathName);

    bool DontDestory() const override { return true; }

    LOADTYPE m_LOADTYPE = LOADTYPE::EDITOR;
    // A bundle that failed to load is kept as an empty entry and not tried again.
    std::map<std::string, std::unique_ptr<engine::AssetBundle>> m_AssetBundleDic;
    // LoadObject's reference counts by asset name.
    std::map<std::string, int> m_AssetDic;
    // An entry may be empty: its bundle had no such asset.
    std::map<std::string, engine::Ref<engine::Asset>> m_CacheDic;
    // LoadText's cache.
    std::map<std::string, std::string> m_TextConfigDic;
    // Reads one bundle from its address; any failure it throws leaves the bundle absent. Tests put
    // failing readers in its place.
    std::function<std::unique_ptr<engine::AssetBundle>(const std::string&)> m_BundleReader =
        &engine::AssetBundle::LoadFromAddress;

  protected:
    void OnAwake() override;
    void BeforOnDestroy() override {}

  private:
    static AssetMgr& Self();
    engine::AssetBundle* LoadBundle(const std::string& bundlePath, const std::string& bundleName);
    void UnLoadBundle(const std::string& bundlePath);
    static std::string GetDataFilePath(const std::string& fileName);
    static std::string GetFileText(const std::string& fileName);
    static std::string LoadFile(const std::string& path);
};

#pragma once
// Loads templates, sounds and sprite atlases from bundles, scenes from scene bundles, and text
// files, from the content the start-up code unpacked or downloaded. Bundles and assets are kept
// in maps by name; templates handed out are counted, and a bundle is unloaded when its count
// falls to zero.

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
    enum class LOADTYPE : std::int32_t { EDITOR = 0, BUNDLE = 1 };

    // Read files from the package data folder instead of the writable data folder.
    static inline bool EditorModel = false;

    static engine::Ref<engine::Asset> LoadObject(const std::string& folder,
                                                 const std::string& pathName,
                                                 const std::string& suffix);
    static void LoadCommonBundle(const std::string& folder, const std::string& pathName);
    static engine::Ref<engine::SpriteAtlas> LoadSpriteAtlas(const std::string& spriteAtlasName);
    static void UnLoadAsset(const std::string& pathName, bool force);
    // Absent when the scene's bundle cannot be loaded, and after a load at once.
    static std::shared_ptr<engine::SceneLoadOperation> LoadSceneAsyn(
        const std::string& sceneName, bool isAsyn, const std::function<void()>& loadCallBack);
    static void UnLoadScene(const std::string& sceneName);
    static std::string LoadText(const std::string& pathName);

    bool DontDestory() const override { return true; }

    LOADTYPE m_LOADTYPE = LOADTYPE::EDITOR;
    // A bundle that failed to load is kept as an empty entry and not tried again.
    std::map<std::string, std::unique_ptr<engine::AssetBundle>> m_AssetBundleDic;
    std::map<std::string, int> m_AssetDic;
    // An entry may be empty: its bundle had no such asset.
    std::map<std::string, engine::Ref<engine::Asset>> m_CacheDic;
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

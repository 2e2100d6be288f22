#pragma once
// Recycles scene objects the game makes often. One pool per asset name hands out a switched-off
// spare when there is one and otherwise a new copy, up to MaxCount; a full pool destroys its
// oldest object to make room. Objects are given back by name, at once or after a delay.
// Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/SingletonMono.h"
#include "platform/template.h"

class AssetPoolMgr : public SingletonMono<AssetPoolMgr> {
  public:
    class AssetPool {
      public:
        // prefab is the pool's template instance; it is switched off and stays so. Copies are
        // made from it, so the pool outlives the bundle it came from.
        AssetPool(std::string poolName, engine::Ref<engine::GameObject> prefab,
                  engine::Transform* spareParent);

        // The oldest free object, or a new copy (switched off), after its IPool hook has run.
        // Absent when no copy can be made; a full pool then keeps its oldest object.
        engine::Ref<engine::GameObject> GetObject();
        // Switches go off and parks it with the spares; nothing for an absent object or one that
        // is not this pool's.
        void HideObject(const engine::Ref<engine::GameObject>& go);
        bool Contains(const engine::Ref<engine::GameObject>& go) const;
        // Parks every object of the pool, handed out or not, switched off.
        void HidePool();
        // Forgets the pool's objects without destroying them: they stay where they are and are
        // never handed out again.
        void ClearPrefabList();

        const std::string& PoolName() const { return m_PoolName; }
        // 32.
        int MaxCount() const { return m_MaxCount; }
        // The pool's objects, oldest first.
        const std::vector<engine::Ref<engine::GameObject>>& PrefabList() const {
            return m_PrefabList;
        }

        engine::Ref<engine::GameObject> m_Prefab;

      private:
        engine::Ref<engine::GameObject> MakeCopy();

        std::string m_PoolName;
        int m_MaxCount = 32;
        std::vector<engine::Ref<engine::GameObject>> m_PrefabList;
        engine::Transform* m_SpareParent;
    };

    // An object of the pool assetName, switched on under "POOL" and named assetName. The pool is
    // made on first use from the template AssetMgr::LoadObject(assetFolderName, assetName)
    // answers (one reference counted), and found by assetName alone afterwards. Absent when the
    // template cannot be loaded (no pool is made) or no copy can be made (logged).
    static engine::Ref<engine::GameObject> GetObjectInPool(const std::string& assetFolderName,
                                                           const std::string& assetName);
    // Gives go back to the pool named like it, which parks it switched off; an object whose name
    // has no pool is switched off under "POOL_HIDE" and "no " + name + " pool" is logged. Nothing
    // for an absent object.
    static void HideObject(const engine::Ref<engine::GameObject>& go);
    // The same once delayTime seconds of scaled game time have passed, in a frame of the
    // manager; an object destroyed meanwhile is passed over.
    static void HideObject(const engine::Ref<engine::GameObject>& go, float delayTime);
    // Every pool parks all its objects.
    static void HideAllPool();
    // Every pool forgets its objects (see ClearPrefabList); the pools and their templates stay.
    static void ClearPool();

    bool DontDestory() const override { return true; }

    // The pools by asset name.
    std::map<std::string, std::unique_ptr<AssetPool>> poolDict;
    // "POOL", a root that survives scene changes, and "POOL_HIDE" under it, switched off: made by
    // OnAwake.
    engine::Ref<engine::GameObject> m_PoolParent;
    engine::Ref<engine::GameObject> m_PoolHideParent;

  protected:
    void OnAwake() override;
    void BeforOnDestroy() override {}
    void Update() override;

  private:
    static AssetPoolMgr& Self();
    void Hide(const engine::Ref<engine::GameObject>& go);
    // Give-backs waiting for their moment of scaled game time; they stop with the manager.
    struct DelayedHide {
        engine::Ref<engine::GameObject> object;
        double due;
    };
    std::vector<DelayedHide> m_DelayedHides;
};

#pragma once
// Recycles scene objects the game makes often. One pool per asset name hands out a switched-off
// spare when there is one and otherwise a new copy, up to MaxCount; a full pool destroys its
// oldest object to make room. Objects are given back by name, at once or after a delay.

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
        void HideObject(const engine::Ref<engine::GameObject>& go);
        bool Contains(const engine::Ref<engine::GameObject>& go) const;
        void HidePool();
        void ClearPrefabList();

        const std::string& PoolName() const { return m_PoolName; }
        int MaxCount() const { return m_MaxCount; }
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

    static engine::Ref<engine::GameObject> GetObjectInPool(const std::string& assetFolderName,
                                                           const std::string& assetName);
    static void HideObject(const engine::Ref<engine::GameObject>& go);
    static void HideObject(const engine::Ref<engine::GameObject>& go, float delayTime);
    static void HideAllPool();
    static void ClearPool();

    bool DontDestory() const override { return true; }

    std::map<std::string, std::unique_ptr<AssetPool>> poolDict;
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

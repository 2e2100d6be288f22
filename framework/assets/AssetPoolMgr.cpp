/*
 * Keeps one pool per asset name and moves scene objects between being handed out under "POOL" and
 * parked under "POOL_HIDE". A request finds or builds the pool, takes a free object or a fresh
 * copy from it, and switches the object on last. The way back starts from the object's own name,
 * so objects must keep the name their pool gave them. Delayed give-backs wait in a list that
 * Update empties as they fall due, and then take the same path as immediate ones.
 */
#include "framework/assets/AssetPoolMgr.h"

#include <algorithm>
#include <exception>

#include "framework/assets/AssetMgr.h"
#include "framework/assets/IPool.h"
#include "platform/log.h"

namespace {

void Park(engine::GameObject& object, engine::GameObject& parent) {
    object.SetActive(false);
    object.transform().SetParent(&parent.transform(), true);
}

}  // namespace

AssetPoolMgr& AssetPoolMgr::Self() {
    return *Instance();
}

// The guard keeps the two roots if this runs again. Only "POOL" is marked to survive scene
// changes; "POOL_HIDE" survives with it as its child.
void AssetPoolMgr::OnAwake() {
    if (!m_PoolParent) {
        m_PoolParent = engine::GameObject::Create("POOL");
        m_PoolHideParent = engine::GameObject::Create("POOL_HIDE", &m_PoolParent->transform());
        m_PoolHideParent->SetActive(false);
        engine::DontDestroyOnLoad(*m_PoolParent);
    }
}

// prefab must be present, as it is used at once. Switching it off here is what makes every later
// copy start switched off.
AssetPoolMgr::AssetPool::AssetPool(std::string poolName, engine::Ref<engine::GameObject> prefab,
                                   engine::Transform* spareParent)
    : m_Prefab(std::move(prefab)), m_PoolName(std::move(poolName)), m_SpareParent(spareParent) {
    m_Prefab->SetActive(false);
    m_PrefabList.reserve(static_cast<std::size_t>(m_MaxCount));
}

// Both failures are logged and answered as absent, so an exception from copying does not reach
// GetObject, which can then leave its list as it was.
engine::Ref<engine::GameObject> AssetPoolMgr::AssetPool::MakeCopy() {
    if (!m_Prefab) {
        engine::Log::Error("no copy of " + m_PoolName + ": its template object is destroyed");
        return {};
    }
    engine::Ref<engine::GameObject> copy;
    try {
        // The template is switched off, so its copy starts off too: nothing of it runs until it
        // is handed out.
        copy = engine::Instantiate(*m_Prefab, m_SpareParent);
    } catch (const std::exception& error) {
        engine::Log::Error("no copy of " + m_PoolName + ": " + error.what());
        return {};
    }
    copy->SetActive(false);
    // Hide looks the pool up by this name; under another name the object would not find its way
    // back.
    copy->SetName(m_PoolName);
    return copy;
}

// An object counts as free when its own switch is off; no separate record of loans is kept. So an
// object that game code switches off itself may be handed out again without having been given
// back. Entries whose object was destroyed are passed over but still count towards the maximum.
engine::Ref<engine::GameObject> AssetPoolMgr::AssetPool::GetObject() {
    engine::Ref<engine::GameObject> result;
    for (const auto& object : m_PrefabList) {
        if (object && !object->activeSelf()) {
            result = object;
            break;
        }
    }
    if (!result) {
        result = MakeCopy();
        if (!result) {
            return {};
        }
        // Only a copy that was made takes the oldest object's place.
        if (m_PrefabList.size() >= static_cast<std::size_t>(m_MaxCount)) {
            // No live entry was free, so the object destroyed here is one still handed out. With
            // 32 entries the 33rd request destroys entry 0, moves the others down and puts the new
            // copy at index 31.
            engine::Destroy(m_PrefabList.front());
            m_PrefabList.erase(m_PrefabList.begin());
        }
        m_PrefabList.push_back(result);
    }
    // Only the first live component that implements IPool is told; the break leaves out further
    // ones.
    for (const auto& component : result->components()) {
        if (auto* hook = dynamic_cast<IPool*>(component.get()); hook && component->alive()) {
            hook->BeforeGetObject();
            break;
        }
    }
    return result;
}

// An object that merely shares the pool's name, or that the pool has since dropped from its list,
// is left as it is.
void AssetPoolMgr::AssetPool::HideObject(const engine::Ref<engine::GameObject>& go) {
    if (go && Contains(go)) {
        Park(*go, m_SpareParent->gameObject());
    }
}

bool AssetPoolMgr::AssetPool::Contains(const engine::Ref<engine::GameObject>& go) const {
    for (const auto& object : m_PrefabList) {
        if (object && object == go) {
            return true;
        }
    }
    return false;
}

void AssetPoolMgr::AssetPool::HidePool() {
    for (const auto& object : m_PrefabList) {
        if (object) {
            Park(*object, m_SpareParent->gameObject());
        }
    }
}

void AssetPoolMgr::AssetPool::ClearPrefabList() {
    m_PrefabList.clear();
}

// AssetMgr is asked only while no pool of that name exists, so a pool costs one counted reference
// however many objects it hands out. After a failed load nothing is stored, and the next call asks
// AssetMgr again.
engine::Ref<engine::GameObject> AssetPoolMgr::GetObjectInPool(const std::string& assetFolderName,
                                                              const std::string& assetName) {
    AssetPoolMgr& self = Self();
    auto found = self.poolDict.find(assetName);
    if (found == self.poolDict.end()) {
        auto source =
            AssetMgr::LoadObject(assetFolderName, assetName, "prefab").As<engine::Template>();
        if (!source) {
            return {};
        }
        auto instance = engine::Instantiate(*source);
        instance->transform().SetParent(&self.m_PoolParent->transform(), true);
        found =
            self.poolDict
                .emplace(assetName, std::make_unique<AssetPool>(
                                        assetName, instance, &self.m_PoolHideParent->transform()))
                .first;
    }
    auto object = found->second->GetObject();
    if (!object) {
        return {};
    }
    // GetObject has already run the hook, so the hook finds the object still switched off.
    object->SetActive(true);
    object->transform().SetParent(&self.m_PoolParent->transform(), true);
    return object;
}

void AssetPoolMgr::Hide(const engine::Ref<engine::GameObject>& go) {
    if (!go) {
        return;
    }
    auto pool = poolDict.find(go->name());
    if (pool == poolDict.end()) {
        Park(*go, *m_PoolHideParent);
        engine::Log::Info("no " + go->name() + " pool");
        return;
    }
    pool->second->HideObject(go);
}

void AssetPoolMgr::HideObject(const engine::Ref<engine::GameObject>& go) {
    Self().Hide(go);
}

// Even a delay of zero or less waits for the next Update.
void AssetPoolMgr::HideObject(const engine::Ref<engine::GameObject>& go, float delayTime) {
    Self().m_DelayedHides.push_back({go, engine::Time::time() + delayTime});
}

// Partitioning keeps the order within both groups. With due times 5, 3, 9, 2 at time 4, the list
// keeps 5, 9 and the ready ones are 3, 2: the order of asking, not of falling due.
void AssetPoolMgr::Update() {
    // Due give-backs in the order they were asked for; one may ask for another.
    auto due = std::stable_partition(
        m_DelayedHides.begin(), m_DelayedHides.end(),
        [now = engine::Time::time()](const DelayedHide& hide) { return hide.due > now; });
    // Taken out of the member list before any is hidden, because a hide that asks for another adds
    // to that list, which would upset a loop running over it. The new one waits for a later
    // Update.
    std::vector<DelayedHide> ready(std::make_move_iterator(due),
                                   std::make_move_iterator(m_DelayedHides.end()));
    m_DelayedHides.erase(due, m_DelayedHides.end());
    for (const auto& hide : ready) {
        Hide(hide.object);
    }
}

void AssetPoolMgr::HideAllPool() {
    for (auto& [name, pool] : Self().poolDict) {
        pool->HidePool();
    }
}

void AssetPoolMgr::ClearPool() {
    for (auto& [name, pool] : Self().poolDict) {
        pool->ClearPrefabList();
    }
}

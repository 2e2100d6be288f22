#pragma once
// Test behaviours that write their lifecycle calls into one journal as "object.Call", and a
// fixture that owns the engine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace engine_test {

using engine::GameObject;
using engine::Ref;
using testing::ElementsAre;
using testing::IsEmpty;

class Journal {
  public:
    static void Add(std::string entry) { entries().push_back(std::move(entry)); }
    // Everything written since the last Take.
    static std::vector<std::string> Take() { return std::exchange(entries(), {}); }

  private:
    static std::vector<std::string>& entries() {
        static std::vector<std::string> journal;
        return journal;
    }
};

// Records every lifecycle call; optional actions run inside Update and OnDestroy.
class Recorder : public engine::Behaviour {
  public:
    std::function<void()> onUpdate;
    std::function<void()> onDestroy;

  protected:
    void Record(const std::string& call) { Journal::Add(gameObject().name() + "." + call); }
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override {
        Record("Update");
        if (onUpdate) {
            onUpdate();
        }
    }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override {
        Record("OnDestroy");
        if (onDestroy) {
            onDestroy();
        }
    }
    void OnApplicationFocus(bool hasFocus) override {
        Record(std::string("Focus(") + (hasFocus ? "true" : "false") + ")");
    }
    void OnApplicationPause(bool paused) override {
        Record(std::string("Pause(") + (paused ? "true" : "false") + ")");
    }
};

// An object with a Recorder, returned together.
struct Recorded {
    engine::Ref<engine::GameObject> object;
    engine::Ref<Recorder> recorder;
};

inline Recorded MakeRecorded(const std::string& name, engine::Transform* parent = nullptr) {
    auto object = engine::GameObject::Create(name, parent);
    auto recorder = object->AddComponent<Recorder>();
    return {object, recorder};
}

class EngineTest : public testing::Test {
  protected:
    EngineTest() { Journal::Take(); }
    ~EngineTest() override { Journal::Take(); }

    engine::Engine engine_;
};

}  // namespace engine_test

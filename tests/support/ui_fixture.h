#pragma once
// A screen with one canvas, and boxes placed on it by their rectangle from the bottom left.

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"

namespace engine::testing {

class UiTest : public ::testing::Test {
  protected:
    UiTest() {
        events.SetScreenSize(1080, 1920);
        canvasObject->AddComponent<Canvas>();
        events.LayoutNow();
    }

    // A child of parent whose rectangle, in the parent's space from its bottom left, is box.
    template <class T = Image>
    Ref<T> Box(std::string name, GameObject& parent, Rect box) {
        Ref<GameObject> object =
            GameObject::Create(std::move(name), &parent.transform(), TransformKind::Rect);
        auto& rect = static_cast<RectTransform&>(object->transform());
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetPivot({0, 0});
        rect.SetAnchoredPosition(box.min());
        rect.SetSizeDelta(box.size());
        return object->AddComponent<T>();
    }
    template <class T = Image>
    Ref<T> Box(std::string name, Rect box) {
        return Box<T>(std::move(name), *canvasObject, box);
    }

    ScopedDevice device{DeviceProfile{}};  // screen changes stay inside the test
    Engine engine;
    EventSystem& events = EventSystem::current();
    Ref<GameObject> canvasObject = GameObject::Create("Canvas", nullptr, TransformKind::Rect);
};

}  // namespace engine::testing

#pragma once
// Pointer and key input for the UI: routing to the topmost hit element, the back key, the screen,
// and scripted input for the player and tests.

#include <deque>
#include <set>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

struct PointerEventData {
    Vector2 position{0, 0};       // screen pixels, origin at the bottom left
    Vector2 pressPosition{0, 0};  // where the pointer went down
    Vector2 delta{0, 0};          // movement since the last event
    bool dragging = false;
    Ref<GameObject> pointerCurrentRaycast;  // the topmost element under the pointer
    Ref<GameObject> pointerPress;           // the element that took the press
    Ref<GameObject> pointerDrag;            // the element that takes the drag
};

// Components take pointer events by implementing these. An event goes to the hit element, or to
// the nearest ancestor with a handler for it.
class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

enum class KeyCode { Escape, Return, Space, Backspace };

// Screen sleep settings, as the device keeps them.
struct SleepTimeout {
    static constexpr int NeverSleep = kSleepNever;
    static constexpr int SystemSetting = kSleepSystemSetting;
};

// Routes input to the UI of the current engine. One lives on the surviving root object
// "EventSystem", made on first use; it lays the canvases out every frame.
class EventSystem final : public Behaviour {
  public:
    static EventSystem& current();

    // Movement in pixels after which a press becomes a drag.
    int pixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels; }

    // The device's screen, in pixels; changeable at run time.
    Vector2 screenSize() const;
    void SetScreenSize(int width, int height) { Device::SetScreenSize(width, height); }
    int sleepTimeout() const { return Device::sleepTimeout(); }
    void SetSleepTimeout(int timeout) { Device::SetSleepTimeout(timeout); }

    // Elements that take pointer hits under a screen point, topmost first.
    std::vector<Ref<GameObject>> RaycastAll(const Vector2& screenPoint);

    // Immediate pointer events, as a device would deliver them.
    void PointerDown(const Vector2& screenPoint);
    void PointerMove(const Vector2& screenPoint);
    void PointerUp(const Vector2& screenPoint);

    // Scripted input, delivered from the input phase of the next frame on.
    // A tap in the middle of the named element (a name or a path from a root); throws
    // std::invalid_argument when no active UI element has that name.
    void Tap(std::string_view nameOrPath);
    void TapAt(const Vector2& screenPoint);
    // Down at from in the first frame, moving evenly over the frames, up at to in the last.
    void Drag(const Vector2& from, const Vector2& to, int frames = 5);
    // Down in the next frame, up in the one after.
    void PressKey(KeyCode key);

    bool GetKeyDown(KeyCode key) const { return keysDown_.contains(key); }
    bool GetKey(KeyCode key) const { return keysHeld_.contains(key); }
    bool GetKeyUp(KeyCode key) const { return keysUp_.contains(key); }

    // Lays every canvas out for the current screen size now.
    void LayoutNow();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct ScriptedEvent {
        enum class Kind { Down, Move, Up, KeyDown, KeyUp } kind;
        Vector2 position{0, 0};
        KeyCode key = KeyCode::Escape;
    };
    using Frame = std::vector<ScriptedEvent>;

    void RunInputPhase();

    int pixelDragThreshold_ = 10;

    bool pressed_ = false;
    PointerEventData pointer_;
    std::deque<Frame> script_;
    std::set<KeyCode> keysDown_, keysHeld_, keysUp_;
    std::vector<ScopedFrameHook> hooks_;
};

// Keys, as game code asks for them.
class Input {
  public:
    static bool GetKeyDown(KeyCode key) { return EventSystem::current().GetKeyDown(key); }
    static bool GetKey(KeyCode key) { return EventSystem::current().GetKey(key); }
    static bool GetKeyUp(KeyCode key) { return EventSystem::current().GetKeyUp(key); }
};

// The screen, as game code asks for it.
class Screen {
  public:
    static int width() { return static_cast<int>(EventSystem::current().screenSize().x); }
    static int height() { return static_cast<int>(EventSystem::current().screenSize().y); }
    static void SetResolution(int width, int height) {
        EventSystem::current().SetScreenSize(width, height);
    }
    static int sleepTimeout() { return EventSystem::current().sleepTimeout(); }
    static void SetSleepTimeout(int timeout) { EventSystem::current().SetSleepTimeout(timeout); }
};

}  // namespace engine

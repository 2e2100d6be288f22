/*
 * Turns pointer events, immediate or scripted, into handler calls on UI objects and keeps the key
 * state of the current frame. Each input phase takes one frame off the script and feeds its events
 * to PointerDown, PointerMove and PointerUp, which share pressed_ and pointer_. A press picks its
 * press and drag targets by raycasting the draw list from the top and walking up the ancestors;
 * later events go to those stored targets. Rectangles are laid out before each raycast as well as
 * in the layout phase.
 */
#include "platform/ui/event_system.h"

#include <stdexcept>
#include <string>

#include "platform/engine/surviving_instance.h"
#include "platform/ui/draw_list.h"

namespace engine {

namespace {

// A component that is no Behaviour has no enabled state, so being alive is enough for it.
bool Receives(const Component& component) {
    if (!component.alive()) {
        return false;
    }
    const auto* behaviour = dynamic_cast<const Behaviour*>(&component);
    return behaviour == nullptr || behaviour->isActiveAndEnabled();
}

// The hit object or its nearest ancestor with a component that handles H.
template <class H>
Ref<GameObject> FindHandler(const Ref<GameObject>& hit) {
    // Handlers that are switched off are passed over, so the search goes on to the parent instead
    // of stopping there.
    for (GameObject* at = hit.get(); at != nullptr; at = at->parent()) {
        for (const auto& component : at->components()) {
            if (dynamic_cast<H*>(component.get()) != nullptr && Receives(*component)) {
                return Ref<GameObject>(at);
            }
        }
    }
    return {};
}

// Calls every handler of H on the object; a handler may destroy anything, the object included.
template <class H, class Call>
void Execute(const Ref<GameObject>& target, Call call) {
    if (!target) {
        return;
    }
    // Gathered before the first call, because a handler may add or destroy components while the
    // list would still be walked.
    std::vector<Ref<Component>> receivers;
    for (const auto& component : target->components()) {
        if (dynamic_cast<H*>(component.get()) != nullptr) {
            receivers.emplace_back(component.get());
        }
    }
    for (const Ref<Component>& receiver : receivers) {
        // Checked again before each call: an earlier receiver may have destroyed or disabled this
        // one.
        if (receiver && Receives(*receiver)) {
            call(*dynamic_cast<H*>(receiver.get()));
        }
    }
}

}  // namespace

EventSystem& EventSystem::current() {
    return SurvivingInstance<EventSystem>("EventSystem");
}

void EventSystem::Awake() {
    hooks_.push_back(engine().AddFrameHook(FramePhase::Input, [this] { RunInputPhase(); }));
    hooks_.push_back(engine().AddFrameHook(FramePhase::Layout, [this] { LayoutNow(); }));
}

void EventSystem::OnDestroy() {
    // The hook callbacks hold a bare this, so they must not outlast the component.
    hooks_.clear();
}

Vector2 EventSystem::screenSize() const {
    return {static_cast<float>(Device::screenWidth()), static_cast<float>(Device::screenHeight())};
}

void EventSystem::LayoutNow() {
    LayoutCanvases(engine(), screenSize());
}

std::vector<Ref<GameObject>> EventSystem::RaycastAll(const Vector2& screenPoint) {
    // Rectangles may have changed since the last layout phase, and hits must match their current
    // places.
    LayoutNow();
    const std::vector<DrawItem> items = CollectDrawList(engine());
    std::vector<Ref<GameObject>> hits;
    // The draw list runs back to front, so walking it in reverse yields the topmost hit first.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (!item->graphic->raycastTarget() || !item->blocksRaycasts) {
            continue;
        }
        if (item->clip && !item->clip->Contains(screenPoint)) {
            continue;
        }
        const RectTransform& rect = item->graphic->rectTransform();
        // The screen point serves as a world point at depth 0. Testing in local space keeps the
        // check right for scaled or turned elements.
        const Vector3 local = rect.InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
        if (rect.rect().Contains(Vector2(local))) {
            hits.emplace_back(&item->graphic->gameObject());
        }
    }
    return hits;
}

void EventSystem::PointerDown(const Vector2& screenPoint) {
    // A second down without an up ends the earlier press at its last position, so its target still
    // gets its up event.
    if (pressed_) {
        PointerUp(pointer_.position);
    }
    pressed_ = true;
    pointer_ = PointerEventData{};
    pointer_.position = pointer_.pressPosition = screenPoint;
    const auto hits = RaycastAll(screenPoint);
    pointer_.pointerCurrentRaycast = hits.empty() ? Ref<GameObject>() : hits.front();
    Ref<GameObject> press = FindHandler<IPointerDownHandler>(pointer_.pointerCurrentRaycast);
    Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(pointer_); });
    // Without a down handler the click handler takes the press, since PointerUp clicks only the
    // object stored in pointerPress.
    if (!press) {
        press = FindHandler<IPointerClickHandler>(pointer_.pointerCurrentRaycast);
    }
    pointer_.pointerPress = press;
    pointer_.pointerDrag = FindHandler<IDragHandler>(pointer_.pointerCurrentRaycast);
}

void EventSystem::PointerMove(const Vector2& screenPoint) {
    if (!pressed_) {
        return;
    }
    // Updated even below the drag threshold, so the first OnDrag carries the last step, not the
    // whole way from the press.
    pointer_.delta = screenPoint - pointer_.position;
    pointer_.position = screenPoint;
    if (!pointer_.pointerDrag) {
        return;
    }
    if (!pointer_.dragging) {
        const Vector2 moved = screenPoint - pointer_.pressPosition;
        const auto threshold = static_cast<float>(pixelDragThreshold_);
        // Compares squares, which saves a root. With a threshold of 10, moves of 6 and 6 pixels
        // give 36 < 100, no drag, then 144, a drag; exactly 10 pixels also starts one.
        if (glm::dot(moved, moved) < threshold * threshold) {
            return;
        }
        pointer_.dragging = true;
        Execute<IBeginDragHandler>(pointer_.pointerDrag,
                                   [&](IBeginDragHandler& h) { h.OnBeginDrag(pointer_); });
        // A drag taken by another element ends the press: no click follows.
        if (pointer_.pointerPress != pointer_.pointerDrag) {
            Execute<IPointerUpHandler>(pointer_.pointerPress,
                                       [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
            // Left empty, so PointerUp sends this element neither a second up nor a click.
            pointer_.pointerPress.Reset();
        }
    }
    Execute<IDragHandler>(pointer_.pointerDrag, [&](IDragHandler& h) { h.OnDrag(pointer_); });
}

void EventSystem::PointerUp(const Vector2& screenPoint) {
    if (!pressed_) {
        return;
    }
    // A release elsewhere counts as a move first, so the threshold check and the last OnDrag come
    // before the up event.
    if (screenPoint != pointer_.position) {
        PointerMove(screenPoint);
    }
    // Cleared before any handler runs, so a handler that calls PointerUp again returns at once.
    pressed_ = false;
    pointer_.position = screenPoint;
    const auto hits = RaycastAll(screenPoint);
    pointer_.pointerCurrentRaycast = hits.empty() ? Ref<GameObject>() : hits.front();
    Execute<IPointerUpHandler>(pointer_.pointerPress,
                               [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
    const Ref<GameObject> clickHandler =
        FindHandler<IPointerClickHandler>(pointer_.pointerCurrentRaycast);
    // A click needs press and release to lead to the same object. A child that took the press with
    // its own down handler thus keeps its parent from being clicked.
    if (pointer_.pointerPress && pointer_.pointerPress == clickHandler) {
        Execute<IPointerClickHandler>(clickHandler,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(pointer_); });
    }
    if (pointer_.dragging) {
        Execute<IEndDragHandler>(pointer_.pointerDrag,
                                 [&](IEndDragHandler& h) { h.OnEndDrag(pointer_); });
    }
    pointer_ = PointerEventData{};
}

void EventSystem::Tap(std::string_view nameOrPath) {
    LayoutNow();
    Ref<GameObject> target = GameObject::Find(nameOrPath);
    // Null both when nothing was found and when the object has a plain transform; either way it
    // throws.
    const auto* rect = target ? dynamic_cast<const RectTransform*>(&target->transform()) : nullptr;
    if (rect == nullptr) {
        throw std::invalid_argument("No active UI element named '" + std::string(nameOrPath) +
                                    "' to tap");
    }
    // The position is fixed now, not at delivery: an element that moves before the next input
    // phase is tapped at its old place.
    TapAt(rect->worldRect().center());
}

void EventSystem::TapAt(const Vector2& screenPoint) {
    // Down and up share one frame, so a tap takes a single input phase.
    script_.push_back(
        {{ScriptedEvent::Kind::Down, screenPoint}, {ScriptedEvent::Kind::Up, screenPoint}});
}

void EventSystem::Drag(const Vector2& from, const Vector2& to, int frames) {
    // The first frame holds only the down and the last one the up, so two are needed; this also
    // keeps the divisor frames - 1 above zero.
    if (frames < 2) {
        throw std::invalid_argument("A scripted drag needs at least 2 frames, got " +
                                    std::to_string(frames));
    }
    script_.push_back({{ScriptedEvent::Kind::Down, from}});
    for (int i = 1; i < frames; ++i) {
        // For 5 frames from x = 0 to x = 100, t is 0.25, 0.5, 0.75 and 1, so the moves land on 25,
        // 50, 75 and 100.
        const float t = static_cast<float>(i) / static_cast<float>(frames - 1);
        const Vector2 at = from + (to - from) * t;
        Frame frame{{ScriptedEvent::Kind::Move, at}};
        if (i == frames - 1) {
            frame.push_back({ScriptedEvent::Kind::Up, to});
        }
        script_.push_back(std::move(frame));
    }
}

void EventSystem::PressKey(KeyCode key) {
    script_.push_back({{ScriptedEvent::Kind::KeyDown, {0, 0}, key}});
    script_.push_back({{ScriptedEvent::Kind::KeyUp, {0, 0}, key}});
}

void EventSystem::RunInputPhase() {
    // Down and up states last one frame, even when no script follows; held keys stay until their
    // KeyUp.
    keysDown_.clear();
    keysUp_.clear();
    if (script_.empty()) {
        return;
    }
    // Taken off the queue before delivery: input queued by a handler waits for a later frame, and
    // a handler that throws can't make this frame play twice.
    const Frame frame = std::move(script_.front());
    script_.pop_front();
    for (const ScriptedEvent& event : frame) {
        switch (event.kind) {
            case ScriptedEvent::Kind::Down:
                PointerDown(event.position);
                break;
            case ScriptedEvent::Kind::Move:
                PointerMove(event.position);
                break;
            case ScriptedEvent::Kind::Up:
                PointerUp(event.position);
                break;
            case ScriptedEvent::Kind::KeyDown:
                keysDown_.insert(event.key);
                keysHeld_.insert(event.key);
                break;
            case ScriptedEvent::Kind::KeyUp:
                keysHeld_.erase(event.key);
                keysUp_.insert(event.key);
                break;
        }
    }
}

}  // namespace engine

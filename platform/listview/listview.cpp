/*
 * Shows a long row of items with only as many item objects as the view needs. Setters, dragging
 * and the regular update all end in Refresh, which derives the content's offset from the
 * normalised position, works out the range of visible indices, parks objects that left it and
 * fills the gaps from the spares. Refresh does nothing until the content object exists, which
 * Awake sees to, so values set earlier are merely stored. The render event is raised only when an
 * object is given a new index, not when a shown item is moved or resized.
 */
#include "platform/listview.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {
void RequireNonNegative(float value, const char* what) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(value >= 0)) {
        throw std::invalid_argument(std::string("A list view's ") + what +
                                    " must not be negative, got " + std::to_string(value));
    }
}
}  // namespace

void ListView::Awake() {
    RectTransformOf(gameObject());
    content();
    Refresh();
}

// Picks up a resized rectangle or a serialised field that was written directly, without its
// setter.
void ListView::Update() {
    Refresh();
}

RectTransform& ListView::content() {
    if (!content_) {
        content_ = GameObject::Create("Content", &transform(), TransformKind::Rect);
        auto& rect = static_cast<RectTransform&>(content_->transform());
        // Anchored to the parent's left edge over its full height, with the pivot on the left, so
        // the anchored x is simply how far the content's left edge is shifted.
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 1});
        rect.SetPivot({0, 0.5f});
    }
    return static_cast<RectTransform&>(content_->transform());
}

void ListView::SetItemCount(int count) {
    if (count < 0) {
        throw std::invalid_argument("A list view cannot hold " + std::to_string(count) + " items");
    }
    m_itemCount = count;
    // Every item in view is filled anew: its index may now show different data.
    for (auto& [index, item] : shown_) {
        spare_.push_back(item);
    }
    shown_.clear();
    Refresh();
}

void ListView::SetItemRenderEvent(std::shared_ptr<ItemRenderEvent> event) {
    // A null event becomes an empty one, so Refresh can raise it without a check. Items already in
    // view are not announced to the new listeners.
    itemRender_ = event ? std::move(event) : std::make_shared<ItemRenderEvent>();
}

void ListView::SetItemWidth(float width) {
    RequireNonNegative(width, "item width");
    m_itemWidth = width;
    Refresh();
}

void ListView::SetSpacing(float spacing) {
    RequireNonNegative(spacing, "spacing");
    m_spacing = spacing;
    Refresh();
}

void ListView::SetLeftMargin(int margin) {
    m_leftMargin = margin;
    Refresh();
}

void ListView::SetRightMargin(int margin) {
    m_rightMargin = margin;
    Refresh();
}

void ListView::SetNormalizedPosition(float value, int axis) {
    if (axis != 0) {
        return;
    }
    // NaN and infinities go to the left end, because clamp would let NaN through into the layout.
    normalized_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    Refresh();
}

// Ten items of width 100 with spacing 10 and no margins take 1000 + 90 = 1090, so a view of 300
// leaves a range of 790. The inner max keeps an empty list from counting a negative gap.
float ListView::scrollRange() const {
    const float view = RectTransformOf(gameObject()).rect().width;
    const auto count = static_cast<float>(m_itemCount);
    const float width = static_cast<float>(m_leftMargin + m_rightMargin) + count * m_itemWidth +
                        std::max(0.0f, count - 1) * m_spacing;
    return std::max(0.0f, width - view);
}

Transform* ListView::ItemObject(int index) const {
    auto found = shown_.find(index);
    return found != shown_.end() && found->second ? found->second.get() : nullptr;
}

void ListView::OnBeginDrag(PointerEventData& eventData) {
    dragging_ = true;
    // From where the finger went down, so the content stays under it past the drag threshold.
    dragStartPointer_ = eventData.pressPosition;
    dragStartNormalized_ = normalized_;
}

// Works from the drag's start rather than the last event, so nothing accumulates. With range 400
// and scale 2, moving 100 pixels left gives moved = -50, and a start of 0.25 becomes 0.375. The
// early return for a zero range also avoids dividing by it.
void ListView::OnDrag(PointerEventData& eventData) {
    if (!dragging_) {
        return;
    }
    const float range = scrollRange();
    if (range <= 0) {
        return;
    }
    // Pointer movement is in screen pixels; the content moves in the canvas's units.
    const float scale = RectTransformOf(gameObject()).lossyScale().x;
    const float moved = (eventData.position.x - dragStartPointer_.x) / (scale > 0 ? scale : 1.0f);
    SetNormalizedPosition(dragStartNormalized_ - moved / range, 0);
}

void ListView::OnEndDrag(PointerEventData& /*eventData*/) {
    dragging_ = false;
}

Transform& ListView::TakeItemObject() {
    // Spares whose reference has become empty are dropped on the way. Reused objects are switched
    // on again because Refresh switches them off when it parks them.
    while (!spare_.empty()) {
        Ref<Transform> item = spare_.back();
        spare_.pop_back();
        if (item) {
            item->gameObject().SetActive(true);
            return *item;
        }
    }
    Ref<GameObject> object = m_itemTemplate
                                 ? Instantiate(*m_itemTemplate, &content())
                                 : GameObject::Create("Item", &content(), TransformKind::Rect);
    return object->transform();
}

void ListView::Refresh() {
    if (!content_) {
        return;
    }
    const Rect view = RectTransformOf(gameObject()).rect();
    const float step = m_itemWidth + m_spacing;
    RectTransform& rect = content();
    const float offset = -normalized_ * scrollRange();
    rect.SetSizeDelta(
        {static_cast<float>(m_leftMargin + m_rightMargin) + scrollRange() + view.width, 0});
    rect.SetAnchoredPosition({offset, 0});

    // Items whose span meets the view; the content's left edge is at offset.
    int first = 0;
    // An empty range by default: with no items, or with a step of 0 that could not be divided by,
    // everything shown is parked and nothing is placed.
    int last = -1;
    if (m_itemCount > 0 && step > 0) {
        // The view's left edge measured from the start of item 0. With width 100, step 110, view
        // 300 and left = 100, first is floor(0) + 1 = 1, as item 0 ends exactly at the edge, and
        // last is ceil(3.64) - 1 = 3.
        const float left = -offset - static_cast<float>(m_leftMargin);
        // Item i spans [i * step, i * step + width); one that only touches the view is out.
        constexpr float kEdge = 1e-4f;
        first = std::clamp(static_cast<int>(std::floor((left - m_itemWidth) / step + kEdge)) + 1, 0,
                           m_itemCount - 1);
        last = std::clamp(static_cast<int>(std::ceil((left + view.width) / step - kEdge)) - 1, 0,
                          m_itemCount - 1);
    }
    // Parking comes before filling, so an object scrolled out on one side can serve an item
    // entering on the other in the same pass.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first < first || it->first > last || !it->second) {
            if (it->second) {
                it->second->gameObject().SetActive(false);
                spare_.push_back(it->second);
            }
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        const bool fresh = !shown_.contains(index);
        Transform& item = fresh ? TakeItemObject() : *shown_[index];
        shown_[index] = Ref<Transform>(&item);
        auto& itemRect = RectTransformOf(item.gameObject());
        itemRect.SetAnchorMin({0, 0});
        itemRect.SetAnchorMax({0, 1});
        itemRect.SetPivot({0, 0.5f});
        itemRect.SetSizeDelta({m_itemWidth, 0});
        itemRect.SetAnchoredPosition(
            {static_cast<float>(m_leftMargin) + static_cast<float>(index) * step, 0});
        // Raised last, when the object is already placed and registered, so a listener can find it
        // through ItemObject.
        if (fresh) {
            itemRender_->Invoke(index, item);
        }
    }
}

}  // namespace engine

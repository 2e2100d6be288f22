#pragma once
// A horizontal list view: a row of equal-width items inside the element's rectangle, scrolled by a
// normalised position (0 shows the left end, 1 the right end) and by dragging. Item objects are
// made only for the items in view and are reused; whenever one is filled with an item the
// item-render event is raised with the item's index and object.

#include <map>
#include <memory>
#include <vector>

#include "platform/template.h"
#include "platform/ui.h"

namespace engine {

class ListView : public Behaviour,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  public:
    using ItemRenderEvent = UIEvent<int, Transform&>;

    int itemCount() const { return m_itemCount; }
    // Throws std::invalid_argument for a negative count.
    void SetItemCount(int count);

    ItemRenderEvent& itemRenderEvent() { return *itemRender_; }
    // Replaces the event, listeners and all.
    void SetItemRenderEvent(std::shared_ptr<ItemRenderEvent> event);

    float itemWidth() const { return m_itemWidth; }
    void SetItemWidth(float width);
    float spacing() const { return m_spacing; }
    void SetSpacing(float spacing);
    int leftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int margin);
    int rightMargin() const { return m_rightMargin; }
    void SetRightMargin(int margin);

    float horizontalNormalizedPosition() const { return normalized_; }
    // axis 0 is horizontal; this list has no vertical scrolling, so other axes change nothing.
    void SetNormalizedPosition(float value, int axis);

    // How far the content can move, in the list's own units (0 when everything fits).
    float scrollRange() const;
    // The content object holding the item objects.
    RectTransform& content();
    // The item object showing index, or nullptr when that item is out of view.
    Transform* ItemObject(int index) const;

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;

    // Serialised fields.
    int m_itemCount = 0;
    float m_itemWidth = 100;
    float m_spacing = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    Ref<Template> m_itemTemplate;  // the look of one item; empty objects without it

  protected:
    void Awake() override;
    void Update() override;

  private:
    // Places the content and makes, reuses or parks item objects for what is in view.
    void Refresh();
    Transform& TakeItemObject();

    std::shared_ptr<ItemRenderEvent> itemRender_ = std::make_shared<ItemRenderEvent>();
    float normalized_ = 0;
    float dragStartNormalized_ = 0;
    Vector2 dragStartPointer_{0, 0};
    bool dragging_ = false;
    Ref<GameObject> content_;
    std::map<int, Ref<Transform>> shown_;
    std::vector<Ref<Transform>> spare_;
};

}  // namespace engine

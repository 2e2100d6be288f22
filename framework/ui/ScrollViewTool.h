#pragma once
// Turns a horizontal list view into a pager: one item per page, any swipe turns exactly one page,
// and the list glides to the page's position. Page i of n sits at i / (n - 1); a pager of one page
// sits at 0 and a pager of no pages leaves the list where it is.

#include <cstdint>
#include <functional>

#include "platform/listview.h"
#include "platform/routine.h"
#include "platform/ui.h"

class ScrollViewTool : public engine::Behaviour,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IEndDragHandler {
  public:
    // Registers "ScrollViewTool" with its serialised fields.
    static void RegisterType();

    void Init(std::function<void(int)> action0,
              std::function<void(int, engine::Transform&)> action1);
    void SetItemNum(std::uint32_t num, int currentIndex, bool setWidth);
    void SetCurrentIndex(int currentIndex, bool isNow);
    void DragPre();
    void DragNext();
    void ShowMoveAni(float speed, std::function<void()> onMoveAniOver);

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    engine::Ref<engine::ListView> m_ScrollViewTool;
    std::uint32_t m_ItemNum = 5;
    int m_CurrentIndex = 0;
    float m_Horizontal = 0;
    bool m_OnDrag = false;
    engine::Vector2 m_BeginPos{0, 0};
    std::function<void(int, engine::Transform&)> OnItemRenderAction;
    std::function<void(int)> OnCurrentChange;
    std::function<void()> OnMoveAniOver;
    bool m_SetNow = false;
    bool m_ShowMoveAni = false;
    float m_Speed = 0;

  protected:
    void Update() override;

  private:
    // The target position of the current page; false for a pager without pages.
    bool UpdateHorizontal();
    void ReportCurrent();
    // Logs when the list view is missing.
    bool HasList() const;
    void MoveToward(float rate);
    engine::Routine SetPositionNow();
    engine::Routine MoveAni();
};

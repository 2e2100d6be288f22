/*
 * Turns a list view into a pager that rests on one item at a time. Drags, SetCurrentIndex and the
 * move animation change m_CurrentIndex, UpdateHorizontal turns it into the target m_Horizontal,
 * and Update moves the list there frame by frame. Callers set the item count with SetItemNum
 * before Init, which passes it to the list.
 */
#include "framework/ui/ScrollViewTool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/ui/UIMgr.h"
#include "platform/log.h"
#include "platform/template.h"

void ScrollViewTool::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<ScrollViewTool>("ScrollViewTool")
        .Field("m_ScrollViewTool", &ScrollViewTool::m_ScrollViewTool)
        .Field("m_ItemNum", &ScrollViewTool::m_ItemNum)
        .Field("m_CurrentIndex", &ScrollViewTool::m_CurrentIndex);
}

// Maps the index to a position from 0 to 1: index 2 of 5 items gives 2 / 4 = 0.5. A single item
// gets 0, which avoids a division by zero; with no items the old target stays and the result is
// false.
bool ScrollViewTool::UpdateHorizontal() {
    if (m_ItemNum == 0) {
        return false;
    }
    m_Horizontal = m_ItemNum == 1
                       ? 0.0f
                       : static_cast<float>(m_CurrentIndex) / static_cast<float>(m_ItemNum - 1);
    return true;
}

// The index may be unchanged, as when DragPre runs on the first item, so listeners must accept
// repeats.
void ScrollViewTool::ReportCurrent() {
    if (OnCurrentChange) {
        OnCurrentChange(m_CurrentIndex);
    }
}

bool ScrollViewTool::HasList() const {
    if (!m_ScrollViewTool) {
        engine::Log::Error("ScrollViewTool on '" + gameObject().name() + "' has no list view");
    }
    return static_cast<bool>(m_ScrollViewTool);
}

void ScrollViewTool::Init(std::function<void(int)> action0,
                          std::function<void(int, engine::Transform&)> action1) {
    OnItemRenderAction = std::move(action1);
    OnCurrentChange = std::move(action0);
    if (!HasList()) {
        return;
    }
    m_ScrollViewTool->SetItemCount(static_cast<int>(m_ItemNum));
    auto render = std::make_shared<engine::ListView::ItemRenderEvent>();
    // The callback is looked up at each render, so one given by a later Init takes effect, and
    // nothing runs once the component is gone.
    render->AddListener(
        [self = engine::Ref<ScrollViewTool>(this)](int index, engine::Transform& item) {
            if (self && self->OnItemRenderAction) {
                self->OnItemRenderAction(index, item);
            }
        });
    m_ScrollViewTool->SetItemRenderEvent(std::move(render));
}

void ScrollViewTool::SetItemNum(std::uint32_t num, int currentIndex, bool setWidth) {
    m_ItemNum = num;
    m_CurrentIndex = currentIndex;
    UpdateHorizontal();
    if (!setWidth || !HasList()) {
        return;
    }
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float s = m_ScrollViewTool->itemWidth();
    float margin = 0;
    // Equal margins centre one item. With Width set, a 1280 x 720 screen and an item width of 800,
    // the width scales to 1280 * 1080 / 720 = 1920 and each margin is (1920 - 800) / 2 = 560.
    if (UIMgr::Width && w < 1920) {
        margin = (w * 1080 / h - s) * 0.5f;
    } else if (UIMgr::Width) {
        margin = (w - s) * 0.5f;
    } else {
        margin = (1920 - s) * 0.5f;
    }
    const int side = static_cast<int>(std::trunc(margin));
    m_ScrollViewTool->SetLeftMargin(side);
    m_ScrollViewTool->SetRightMargin(side);
}

// With isNow, Update holds the list at the target until SetPositionNow clears m_SetNow 0.1 seconds
// later; otherwise the list glides there. OnCurrentChange is not called.
void ScrollViewTool::SetCurrentIndex(int currentIndex, bool isNow) {
    m_SetNow = isNow;
    m_CurrentIndex = currentIndex;
    UpdateHorizontal();
    if (isNow) {
        StartCoroutine(SetPositionNow());
    }
}

engine::Routine ScrollViewTool::SetPositionNow() {
    co_await engine::WaitForSeconds{0.1};
    m_SetNow = false;
}

void ScrollViewTool::DragPre() {
    m_OnDrag = false;
    if (m_ItemNum == 0) {
        return;
    }
    m_CurrentIndex = std::max(m_CurrentIndex - 1, 0);
    UpdateHorizontal();
    ReportCurrent();
}

void ScrollViewTool::DragNext() {
    m_OnDrag = false;
    if (m_ItemNum == 0) {
        return;
    }
    // The 64-bit sum cannot overflow, and the minimum stops at the last item: with 5 items, index
    // 4 stays 4.
    const std::int64_t last = static_cast<std::uint32_t>(m_ItemNum - 1);
    m_CurrentIndex = static_cast<int>(std::min<std::int64_t>(m_CurrentIndex + 1LL, last));
    UpdateHorizontal();
    ReportCurrent();
}

void ScrollViewTool::ShowMoveAni(float speed, std::function<void()> onMoveAniOver) {
    OnMoveAniOver = std::move(onMoveAniOver);
    m_Speed = speed;
    StartCoroutine(MoveAni());
}

// m_ShowMoveAni is set only after the delay; from then on drags are ignored until Update reaches
// the target.
engine::Routine ScrollViewTool::MoveAni() {
    co_await engine::WaitForSeconds{0.2};
    m_ShowMoveAni = true;
    DragNext();
}

void ScrollViewTool::OnBeginDrag(engine::PointerEventData& eventData) {
    if (m_ShowMoveAni || m_OnDrag) {
        return;
    }
    m_OnDrag = true;
    m_BeginPos = eventData.position;
}

void ScrollViewTool::OnDrag(engine::PointerEventData& /*eventData*/) {}

void ScrollViewTool::OnEndDrag(engine::PointerEventData& eventData) {
    if (m_ShowMoveAni) {
        return;
    }
    // A drag to the right goes back one item; anything else, no movement included, goes forward.
    if (eventData.position.x - m_BeginPos.x > 0) {
        DragPre();
    } else {
        DragNext();
    }
    m_OnDrag = false;
    if (UpdateHorizontal()) {
        ReportCurrent();
    }
}

// Covers a share of the remaining distance: at rate 10 and a frame of 0.02 seconds, step is 0.2,
// so 0 moves to 0.1 for a target of 0.5. The clamp to 1 keeps a long frame from overshooting.
void ScrollViewTool::MoveToward(float rate) {
    const float p = m_ScrollViewTool->horizontalNormalizedPosition();
    const float step = std::clamp(static_cast<float>(engine::Time::deltaTime()) * rate, 0.0f, 1.0f);
    m_ScrollViewTool->SetNormalizedPosition(p + (m_Horizontal - p) * step, 0);
}

void ScrollViewTool::Update() {
    if (!m_ScrollViewTool || m_ItemNum == 0) {
        return;
    }
    // An immediate jump takes precedence over the move animation, and that over the ordinary
    // glide.
    if (m_SetNow) {
        m_ScrollViewTool->SetNormalizedPosition(m_Horizontal, 0);
        return;
    }
    if (m_ShowMoveAni) {
        MoveToward(m_Speed);
        // Each step covers only part of the distance, so the list snaps to the target once it is
        // close enough to count as arrived.
        if (std::abs(m_ScrollViewTool->horizontalNormalizedPosition() - m_Horizontal) < 0.0005f) {
            m_ScrollViewTool->SetNormalizedPosition(m_Horizontal, 0);
            m_ShowMoveAni = false;
            m_OnDrag = false;
            if (OnMoveAniOver) {
                // The copy keeps the running function alive even if it assigns OnMoveAniOver
                // itself.
                const auto over = OnMoveAniOver;
                over();
            }
            OnMoveAniOver = nullptr;
        }
        return;
    }
    // During a drag the list is not pulled back towards the target.
    if (!m_OnDrag) {
        MoveToward(10);
    }
}

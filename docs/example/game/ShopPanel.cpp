#include "ShopPanel.h"

#include "ShopTable.h"
#include "framework/common/ExtendTool.h"
#include "framework/common/ScheduleSystem.h"

void ShopPanel::RegisterEvent() {
    // Owned by the panel: never called once the panel is destroyed.
    m_CoinsChanged = CommonDispatcher::Instance().Subscribe(
        CoinsChanged, *this, [this](const std::any& coins) { OnCoinsChanged(coins); });
    // Tied to the panel: dropped, never run, if the panel is destroyed first.
    m_RestockTask = ScheduleSystem::HandScheduleTask(
        *this, [this](const std::any&) { txtNotice->SetText("New stock has arrived"); }, {}, false,
        kRestockSeconds);
}

void ShopPanel::RemoveEvent() {
    m_CoinsChanged.Reset();
    // Hidden before it was due: the next show schedules its own.
    ScheduleSystem::CancelScheduleTask(m_RestockTask);
}

void ShopPanel::Show(const std::any& obj) {
    const auto itemId = std::any_cast<std::int32_t>(obj);
    const ShopTable table;
    txtItem->SetText(table.ItemName(itemId));
    txtNotice->SetText("");
    m_Price = table.Price(itemId);
    ExtendTool::FormatCoin(txtPrice, m_Price, 1);
}

void ShopPanel::RegisterBtnClick() {
    RegBtnClick(btnBuy, [this](engine::Transform&) {
        if (m_Coins >= m_Price) {
            CommonDispatcher::Instance().Dispatch(CoinsChanged, m_Coins - m_Price);
        }
    });
}

void ShopPanel::OnCoinsChanged(const std::any& coins) {
    m_Coins = std::any_cast<Decimal>(coins);
    ExtendTool::FormatCoin(txtCoins, m_Coins, 1, "Coins ");
}

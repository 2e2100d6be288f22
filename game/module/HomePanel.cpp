#include "HomePanel.h"

#include "GameContent.h"
#include "platform/log.h"

void HomePanel::Show(const std::any& obj) {
    if (txtTitle) {
        txtTitle->SetText(std::string(kGameContentTitle));
    }
    if (const auto* line = std::any_cast<std::string>(&obj); line != nullptr && txtTable) {
        txtTable->SetText(*line);
    }
    ShowCoins();
}

void HomePanel::GrantCoins(std::int64_t amount) {
    coins_ += amount;
    ShowCoins();
    engine::Log::Info("[game] reward granted: " + std::to_string(amount) + " coins, " +
                      std::to_string(coins_) + " in all");
}

void HomePanel::ShowCoins() {
    if (txtCoins) {
        txtCoins->SetText("Coins: " + std::to_string(coins_));
    }
}

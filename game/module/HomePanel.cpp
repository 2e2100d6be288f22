#include "HomePanel.h"

#include "GameContent.h"

void HomePanel::Show(const std::any& obj) {
    if (txtTitle) {
        txtTitle->SetText(std::string(kGameContentTitle));
    }
    if (const auto* line = std::any_cast<std::string>(&obj); line != nullptr && txtTable) {
        txtTable->SetText(*line);
    }
}

/*
 * Rewrites the label each second; a count of zero or less shows only the closing text.
 */
#include "SaleCountdown.h"

#include <string>

engine::Routine SaleCountdown::CountDown(int from) {
    for (int left = from; left > 0; --left) {
        label->SetText("Sale ends in " + std::to_string(left) + " s");
        co_await engine::WaitForSeconds{1};
    }
    label->SetText("Sale over");
}

/*
 * Walks the value with an explicit stack and stops at the first array or object beyond the limit.
 */
#include "platform/template/json_depth.h"

#include <utility>
#include <vector>

namespace engine {

bool NestsDeeperThan(const nlohmann::json& value, std::size_t most) {
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) {
            continue;
        }
        // Empty arrays and objects count as levels too. For [[1]] with most 1, the outer array
        // passes at 1 and the inner one gives 2, so the result is true.
        if (depth + 1 > most) {
            return true;
        }
        for (const nlohmann::json& member : *node) {
            pending.emplace_back(&member, depth + 1);
        }
    }
    return false;
}

}  // namespace engine

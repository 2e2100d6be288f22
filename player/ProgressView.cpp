/*
 * Renders a launch's state as one text line, fitting the bar between the stage and the numbers.
 */
#include "player/ProgressView.h"

#include <algorithm>
#include <cstdio>

namespace player {

std::string LaunchProgress::Bar(std::size_t width) const {
    const float clamped = std::clamp(percent, 0.0f, 100.0f);
    char numbers[64];
    if (totalKilobytes > 0) {
        std::snprintf(numbers, sizeof numbers, " %3d%%  %.1f/%.1f MB", static_cast<int>(clamped),
                      doneKilobytes / 1024.0, totalKilobytes / 1024.0);
    } else {
        std::snprintf(numbers, sizeof numbers, " %3d%%", static_cast<int>(clamped));
    }
    const std::string head = stage + " [";
    const std::string tail = std::string("]") + numbers;
    // Adding before comparing keeps the unsigned difference from wrapping when the texts outgrow
    // width. A 13-character head and an 18-character tail leave 41 of 72 cells, 18 of them filled
    // at 45 percent.
    const std::size_t room =
        width > head.size() + tail.size() + 4 ? width - head.size() - tail.size() : 4;
    const auto filled = static_cast<std::size_t>(clamped / 100.0f * static_cast<float>(room));
    return head + std::string(filled, '#') + std::string(room - filled, '.') + tail;
}

}  // namespace player

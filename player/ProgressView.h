#pragma once
// What the terminal shows of a launch: the start-up stage, its percentage and, while downloading,
// megabytes done of the total. Fed by the start-up events the download panel listens to and by
// the download coordinator's totals.

#include <cstdint>
#include <string>

namespace player {

struct LaunchProgress {
    std::string stage = "starting";
    float percent = 0;
    // Kilobytes, as the coordinator counts them; both 0 outside downloads.
    std::int32_t doneKilobytes = 0;
    std::int32_t totalKilobytes = 0;

    // The line of the progress bar, width characters wide at most:
    // "downloading [#########.........]  45%  1.2/2.7 MB".
    std::string Bar(std::size_t width = 72) const;
};

}  // namespace player

#pragma once
// Runs an app package on a device profile with its own data folder, frame by frame: starts the
// package's first built-in scene, serves the beacons (and, when asked, the content) on loopback,
// carries out the scripted input and screenshots at their moments, shows the launch's progress,
// and ends when the target moment comes, the app quits, or the time limit passes.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "player/PlayerOptions.h"

namespace player {

struct PlayerResult {
    // 0: the target was reached (or the app quit with 0); otherwise why not is in reason.
    int exitCode = 1;
    std::string reason;
    std::uint64_t frames = 0;
    std::vector<std::filesystem::path> screenshots;
    // Milestone beacons the player's gate answered.
    int beacons = 0;
    // The last stage the launch showed.
    std::string lastStage;
};

// Writes the log and the progress to out. Throws nothing: every failure is a result.
PlayerResult RunPlayer(const PlayerOptions& options, std::ostream& out);

}  // namespace player

// The player: runs an app package frame by frame on a device profile (see Player.h).

#include <iostream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "player/Player.h"
#include "player/PlayerOptions.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << player::PlayerOptions::Usage();
        return 0;
    }
    player::PlayerOptions options;
    try {
        options = player::PlayerOptions::Parse(arguments);
    } catch (const player::OptionsError& error) {
        std::cerr << error.what() << "\n\n" << player::PlayerOptions::Usage();
        return 2;
    }
    // The run prints the log itself, between its progress bar's redraws: the engine's own terminal
    // sink would print every line a second time and through the bar.
    engine::Log::ClearSinks();
    const player::PlayerResult result = player::RunPlayer(options, std::cout);
    for (const auto& screenshot : result.screenshots) {
        std::cout << "screenshot: " << screenshot.string() << '\n';
    }
    (result.exitCode == 0 ? std::cout : std::cerr)
        << "[player] " << result.reason << " (" << result.frames << " frames)" << std::endl;
    return result.exitCode;
}

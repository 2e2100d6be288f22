#pragma once
// What the player is asked to do: which app package to run on which device and data folder,
// where its content server is, what it does on the way (taps, keys, focus, screenshots) and what
// it waits for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace player {

// A bad command line; the message says which argument and why.
class OptionsError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// A moment of the run: an event raised on the UI bus or the SDK bus, a frame number, or the frame
// in which a scene of that name has become the active one; an event's or a scene's moment may be a
// number of frames after it.
struct Moment {
    enum class Kind { Event, Frame, Scene };
    Kind kind = Kind::Frame;
    std::string name;
    std::uint64_t frame = 0;
    // Frames after the event or the scene.
    std::uint64_t after = 0;

    // "event:NAME", "frame:N", "scene:NAME", and "event:NAME+N", "scene:NAME+N".
    static Moment Parse(const std::string& text);
    std::string Text() const;

  private:
    std::string After() const;
};

struct ScriptedAction {
    enum class Kind { Tap, BackKey, Focus, Pause, Screenshot };
    Kind kind = Kind::Tap;
    // The element to tap, or the screenshot's file.
    std::string argument;
    // For Focus and Pause.
    bool on = true;
    Moment when;
};

struct PlayerOptions {
    std::filesystem::path package;
    std::filesystem::path dataFolder;
    // A device profile file; without one, an Android phone of 1080 x 1920.
    std::optional<std::filesystem::path> deviceProfile;
    // Served by the player on a loopback port, or another server's address ending with "/".
    std::optional<std::filesystem::path> serverFolder;
    std::optional<std::string> serverUrl;
    // Where the player keeps its copy of the package and its screenshots by default.
    std::filesystem::path runFolder;
    // The built-in scene the app starts in.
    std::string firstScene = "Launch";
    Moment until{Moment::Kind::Event, "StartLoginGame", 0};
    double timeLimitSeconds = 120;
    // Frames per second; 0 for uncapped frames.
    double fps = 60;
    std::vector<ScriptedAction> actions;
    // One log line per line, no progress bar.
    bool plain = false;

    // Throws OptionsError.
    static PlayerOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();
};

}  // namespace player

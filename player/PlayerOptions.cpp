/*
 * Turns the command line into a PlayerOptions value, or throws OptionsError with a message about
 * what was wrong. PlayerOptions::Parse walks the arguments once and hands numbers, switches and
 * moments to small helpers that accept a text whole or throw: At cuts off the moment, and
 * Moment::Parse reads it. Rules that concern several options wait until the walk has ended, so
 * options may come in any order. Moment::Text goes the other way, from a moment back to its
 * notation.
 */
#include "player/PlayerOptions.h"

#include <charconv>

namespace player {

namespace {

// Reads digits up to the very end of text. std::from_chars skips no spaces and takes no sign for
// an unsigned value, so "12" gives 12, while "-1", " 5", "5x", an empty text and a number beyond
// 64 bits are refused.
std::uint64_t FrameNumber(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw OptionsError("\"" + text + "\" is not a frame number");
    }
    return value;
}

double Number(const std::string& option, const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // std::stod stops at the first character it can't use, so used must equal the length:
        // "30s" stops after 2 of 3 characters and is refused. NaN fails the comparison with 0.
        if (used == text.size() && value >= 0) {
            return value;
        }
    } catch (const std::exception&) {
    }
    // Reached both when the value was refused above and when std::stod threw, for a text without a
    // number or one out of range, so the user gets the same message either way.
    throw OptionsError(option + " needs a number of at least 0, not \"" + text + "\"");
}

// "WHAT@WHEN" into its two parts.
std::pair<std::string, Moment> At(const std::string& option, const std::string& text) {
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos) {
        throw OptionsError(option + " needs a moment: " + option + " ...@event:NAME, @frame:N or " +
                           "@scene:NAME");
    }
    return {text.substr(0, at), Moment::Parse(text.substr(at + 1))};
}

bool OnOff(const std::string& option, const std::string& text) {
    if (text == "on") {
        return true;
    }
    if (text == "off") {
        return false;
    }
    throw OptionsError(option + " takes on or off, not \"" + text + "\"");
}

}  // namespace

// The first colon ends the kind, so a name may contain further colons. An unknown kind, a missing
// colon or an empty rest falls through to the error at the end; a bad number is reported by
// FrameNumber instead.
Moment Moment::Parse(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (colon != std::string::npos && !rest.empty()) {
        if (kind == "event" || kind == "scene") {
            Moment moment{kind == "event" ? Kind::Event : Kind::Scene, rest, 0, 0};
            // The last plus starts the offset: "event:A+B+2" means the event "A+B" and 2 frames. A
            // name containing a plus therefore needs an offset, if only +0, because the text after
            // the last plus must be a number.
            if (const std::size_t plus = rest.rfind('+'); plus != std::string::npos) {
                moment.name = rest.substr(0, plus);
                moment.after = FrameNumber(rest.substr(plus + 1));
            }
            // "event:+3" has an offset but no name, and goes on to the error below.
            if (!moment.name.empty()) {
                return moment;
            }
        }
        if (kind == "frame") {
            return {Kind::Frame, {}, FrameNumber(rest)};
        }
    }
    throw OptionsError("\"" + text +
                       "\" is not a moment (event:NAME, frame:N or scene:NAME, the first two "
                       "optionally +N frames)");
}

// A zero offset is left out, so "event:A+0" is written back as "event:A", which parses to the same
// moment.
std::string Moment::After() const {
    return after > 0 ? "+" + std::to_string(after) : std::string();
}

std::string Moment::Text() const {
    switch (kind) {
        case Kind::Event:
            return "event:" + name + After();
        case Kind::Scene:
            return "scene:" + name + After();
        case Kind::Frame:
            break;
    }
    return "frame:" + std::to_string(frame);
}

// A repeated single-value option keeps its last value, while taps, keys, focus, pauses and
// screenshots add up in the order given.
PlayerOptions PlayerOptions::Parse(const std::vector<std::string>& arguments) {
    PlayerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Moves i on to the value, so call it once per option; the loop's own step then passes the
        // value by. The reference option was bound earlier and still names the option itself,
        // which the messages rely on.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw OptionsError(option + " needs a value");
            }
            return arguments[++i];
        };
        if (option == "--package") {
            options.package = value();
        } else if (option == "--data") {
            options.dataFolder = value();
        } else if (option == "--device") {
            options.deviceProfile = value();
        } else if (option == "--server-folder") {
            options.serverFolder = value();
        } else if (option == "--server") {
            options.serverUrl = value();
            if (!options.serverUrl->ends_with("/")) {
                throw OptionsError("--server needs an address ending with \"/\"");
            }
        } else if (option == "--run-folder") {
            options.runFolder = value();
        } else if (option == "--first-scene") {
            options.firstScene = value();
        } else if (option == "--until") {
            options.until = Moment::Parse(value());
        } else if (option == "--time-limit") {
            options.timeLimitSeconds = Number(option, value());
        } else if (option == "--fps") {
            options.fps = Number(option, value());
        } else if (option == "--plain") {
            options.plain = true;
        } else if (option == "--tap" || option == "--screenshot") {
            auto [what, when] = At(option, value());
            if (what.empty()) {
                throw OptionsError(option + " needs " +
                                   (option == "--tap" ? "an element name" : "a file name"));
            }
            if (option == "--screenshot" && std::filesystem::path(what).extension() == ".json") {
                throw OptionsError("--screenshot " + what +
                                   ": the screen's record goes to FILE.json beside the picture");
            }
            // The on flag has no meaning for these kinds; true only fills its place.
            options.actions.push_back(
                {option == "--tap" ? ScriptedAction::Kind::Tap : ScriptedAction::Kind::Screenshot,
                 what, true, when});
        } else if (option == "--back") {
            options.actions.push_back(
                {ScriptedAction::Kind::BackKey, {}, true, At(option, value()).second});
        } else if (option == "--focus" || option == "--pause") {
            auto [state, when] = At(option, value());
            // An empty state, as in "@frame:3", needs no check of its own: OnOff refuses whatever
            // is not on or off.
            options.actions.push_back(
                {option == "--focus" ? ScriptedAction::Kind::Focus : ScriptedAction::Kind::Pause,
                 {},
                 OnOff(option, state),
                 when});
        } else {
            throw OptionsError("Unknown argument \"" + option + "\"");
        }
    }
    if (options.package.empty() || options.dataFolder.empty()) {
        throw OptionsError("--package and --data are needed");
    }
    if (options.serverFolder && options.serverUrl) {
        throw OptionsError("--server-folder and --server exclude each other");
    }
    // The default lies beside the data folder: "work/data" gives "work/player-run".
    if (options.runFolder.empty()) {
        options.runFolder = options.dataFolder.parent_path() / "player-run";
    }
    return options;
}

// The defaults quoted here are typed by hand, while the effective ones are the member initialisers
// of PlayerOptions, so change both together.
const char* PlayerOptions::Usage() {
    return "player --package APP.apk --data FOLDER [options]\n"
           "  --device PROFILE.json     the device (default: an Android phone, 1080 x 1920)\n"
           "  --server-folder FOLDER    serve this content-server folder on a loopback port\n"
           "  --server URL/             use another content server\n"
           "  --run-folder FOLDER       where the package copy and screenshots go\n"
           "  --first-scene NAME        the built-in scene to start in (default Launch)\n"
           "  --until MOMENT            event:NAME, scene:NAME or frame:N; event:NAME+N and "
           "scene:NAME+N\n"
           "                            are N frames later (default event:StartLoginGame)\n"
           "                            (an event of the UI bus or of the SDK bus)\n"
           "  --time-limit SECONDS      give up after this much real time (default 120)\n"
           "  --fps N                   frames per second, 0 for uncapped (default 60)\n"
           "  --tap NAME@MOMENT         tap the named element\n"
           "  --back @MOMENT            press the back key\n"
           "  --focus on|off@MOMENT     the app gains or loses focus\n"
           "  --pause on|off@MOMENT     the app is paused or resumed\n"
           "  --screenshot FILE@MOMENT  write a PNG of the screen, and beside it FILE.json with "
           "each\n"
           "                            drawn text and image, its object's path and rectangle\n"
           "  --plain                   log lines only, no progress bar\n";
}

}  // namespace player

/*
 * Runs an app package in the engine, frame by frame, until a chosen moment is reached, the app
 * quits or the time limit passes. Run::Play starts the loopback server, writes a package copy that
 * points at it, sets up the device with that copy and then the engine and listeners. Loop steps
 * the engine; events raised meanwhile reach OnEvent, which updates the stage and notes their
 * names, and after the step the scripted actions and the final moment are checked against them.
 * Console shares one stream between log lines and the progress bar. An exception on the way
 * becomes a result with exit code 1.
 */
#include "player/Player.h"

#include <any>
#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/RegisterFrameworkTypes.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/AssetDownload.h"
#include "platform/content/atomic_file.h"
#include "platform/content/zip_archive.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/java.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene/scene_manager.h"
#include "platform/template.h"
#include "platform/ui/event_system.h"
#include "player/LoopbackServers.h"
#include "player/PackageSettings.h"
#include "player/ProgressView.h"
#include "sdk/common/SDKEventDispatcher.h"

namespace player {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using SdkBus = SDK::Common::SDKEventDispatcher;

constexpr std::size_t kKeptLogLines = 12;

// The start-up events and the stage each one begins; the panel listens to the same ones.
const std::vector<std::pair<std::string, std::string>>& StageEvents() {
    static const std::vector<std::pair<std::string, std::string>> events{
        {"EnterDecompress", "unpacking"},
        {"EnterDownLoad", "downloading"},
        {"ShowUpdateApp", "app update needed"},
        {"StartLoginGame", "logging in"},
        {"LoginComplete", "loading the main scene"}};
    return events;
}

// Prints log lines above the progress bar and keeps the last ones for a failure's reason.
class Console final : public engine::LogSink {
  public:
    Console(std::ostream& out, bool plain) : out_(out), plain_(plain) {}

    void Write(engine::LogLevel, std::string_view line) override {
        // Write, ShowProgress and LastLines share this lock, so a line logged from another thread
        // cannot land inside the bar or change lines_ while it is read.
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
        if (lines_.size() > kKeptLogLines) {
            lines_.pop_front();
        }
        // The bar has no line break after it, so the cursor still stands on its line. That line is
        // erased, the log line takes its place and the bar is drawn again below.
        if (!plain_ && barShown_) {
            out_ << "\r\033[2K";
        }
        out_ << line << '\n';
        if (!plain_ && barShown_) {
            out_ << bar_ << std::flush;
        }
    }

    void ShowProgress(const LaunchProgress& progress) {
        const std::lock_guard lock(mutex_);
        const std::string bar = progress.Bar();
        if (plain_) {
            // One line per change of stage.
            if (progress.stage != lastStage_) {
                out_ << "[player] " << progress.stage << '\n';
                lastStage_ = progress.stage;
            }
            return;
        }
        // Redraws only when the text has changed or EndProgress has closed the bar, so frames
        // without progress write nothing.
        if (bar != bar_ || !barShown_) {
            bar_ = bar;
            barShown_ = true;
            out_ << "\r\033[2K" << bar_ << std::flush;
        }
    }

    void EndProgress() {
        const std::lock_guard lock(mutex_);
        // Moves past the bar so that later output starts on a line of its own; a second call
        // prints nothing.
        if (!plain_ && barShown_) {
            out_ << '\n';
            barShown_ = false;
        }
    }

    std::string LastLines() const {
        const std::lock_guard lock(mutex_);
        std::string text;
        for (const std::string& line : lines_) {
            // Each line brings its own leading line break, so Fail can append the text straight
            // after its heading.
            text += "\n  " + line;
        }
        return text;
    }

  private:
    std::ostream& out_;
    bool plain_;
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    std::string bar_;
    bool barShown_ = false;
    std::string lastStage_;
};

engine::DeviceProfile DeviceFor(const PlayerOptions& options, const fs::path& package) {
    engine::DeviceProfile profile;
    if (options.deviceProfile) {
        profile = engine::DeviceProfile::Load(*options.deviceProfile);
    } else {
        profile.platform = engine::PlatformKind::Android;
    }
    // The data folder and the package path come from this run even when a profile was loaded; only
    // packageDataFolder keeps the profile's value if it has one. Absolute paths stay right if the
    // working directory changes.
    profile.writableDataFolder = fs::absolute(options.dataFolder).string();
    profile.appPackagePath = fs::absolute(package).string();
    if (profile.packageDataFolder.empty()) {
        profile.packageDataFolder = fs::absolute(options.runFolder / "package").string();
    }
    return profile;
}

// Registers the package's built-in scene and makes it the active one.
void StartFirstScene(const fs::path& package, const std::string& name) {
    const std::string entry = "res/" + name + ".json";
    const engine::ZipArchive archive(package);
    if (!archive.Has(entry)) {
        throw std::runtime_error(package.string() + " has no first scene " + entry);
    }
    nlohmann::json description = nlohmann::json::parse(archive.Read(entry), nullptr, false);
    // Bad text gives a discarded value here, not an exception. Any valid JSON passes, whether or
    // not it is an object.
    if (description.is_discarded()) {
        throw std::runtime_error(entry + " of " + package.string() + " is not JSON");
    }
    engine::SceneManager::RegisterScene(name, std::move(description));
    engine::SceneManager::LoadScene(name);
}

bool Occurs(const Moment& moment, std::uint64_t frame, const std::set<std::string>& events,
            const std::string& activeScene) {
    // Says whether the condition holds in this very frame, without the moment's delay, which
    // Reached adds. An event counts only in the frame that saw it, but a scene counts for as long
    // as it stays active, so Reached keeps the first frame.
    switch (moment.kind) {
        case Moment::Kind::Frame:
            return frame == moment.frame;
        case Moment::Kind::Event:
            return events.contains(moment.name);
        case Moment::Kind::Scene:
            return activeScene == moment.name;
    }
    return false;
}

// The picture, and beside it (FILE.json for FILE.png) what it shows, written first so that a
// reader who sees the picture finds its record.
void WriteScreenshot(engine::Engine& engine, const fs::path& file) {
    engine::DrawRecord record;
    // One rendering yields both the picture and the record, so the two files describe the same
    // frame.
    const engine::RgbaImage picture = engine::UiRenderer(engine).Render(record);
    const std::string json = record.ToJson().dump(1);
    engine::WriteFileAtomically(fs::path(file).replace_extension(".json"), json.data(),
                                json.size());
    engine::WritePng(picture, file);
}

// Serves a single call of Go. The options are held by reference and must outlive the run, and the
// addresses of their moments and actions are used as keys, so they must not be moved or changed
// meanwhile.
class Run {
  public:
    Run(const PlayerOptions& options, std::ostream& out)
        : options_(options), console_(std::make_shared<Console>(out, options.plain)) {}

    PlayerResult Go() {
        // Added before Play, so that the log lines of a failed set-up are also there for Fail to
        // quote. It is removed only after Fail has read them.
        engine::Log::AddSink(console_);
        try {
            Play();
        } catch (const std::exception& error) {
            Fail(error.what());
        }
        // Also after a failure: the buses outlive this run.
        StopListening();
        console_->EndProgress();
        engine::Log::RemoveSink(console_);
        result_.lastStage = progress_.stage;
        return result_;
    }

  private:
    void Play() {
        fs::create_directories(options_.dataFolder);
        fs::create_directories(options_.runFolder);
        // Declared before the engine and so destroyed after it: the gate goes on answering until
        // the app is gone.
        LoopbackServers servers(options_.serverFolder);
        // A given server address replaces only the content address. The gate stays on the loopback
        // server, so beacons are counted either way.
        const std::string contentUrl = options_.serverUrl ? *options_.serverUrl : servers.BaseUrl();
        const fs::path package = options_.runFolder / "app.apk";
        WritePackageForServers(options_.package, package, servers.GateUrl(), contentUrl);

        // The device must be in place before the engine is created, and it stays until the engine
        // has been destroyed.
        const engine::ScopedDevice device(DeviceFor(options_, package));
        engine::Engine engine;
        RegisterAllTypes();
        // Must come before the first scene is loaded, since loading may already raise events that
        // a moment waits for.
        Listen();
        // Also when the run fails: a handler left on the bus would call this finished run.
        const struct StopOnExit {
            // The guard is the last local of Play and is destroyed first, so events raised while
            // the engine is torn down no longer reach OnEvent.
            Run& run;
            ~StopOnExit() { run.StopListening(); }
        } stopOnExit{*this};
        StartFirstScene(package, options_.firstScene);
        Loop(engine);
        // An exception skips this line, and the result then keeps its initial count.
        result_.beacons = servers.beacons();
    }

    void Listen() {
        // A set, because a name may be both a stage event and the moment of several actions; each
        // name gets one handler on each bus, so one raise on a bus calls OnEvent once.
        std::set<std::string> names;
        for (const auto& [event, stage] : StageEvents()) {
            names.insert(event);
        }
        names.insert("UpdateProcess");
        for (const ScriptedAction& action : options_.actions) {
            if (action.when.kind == Moment::Kind::Event) {
                names.insert(action.when.name);
            }
        }
        if (options_.until.kind == Moment::Kind::Event) {
            names.insert(options_.until.name);
        }
        // A moment's event may be raised on the UI bus (start-up) or on the SDK bus (ads).
        for (const std::string& name : names) {
            // The handler is kept with its name because StopListening has to give the bus the same
            // handler that was added. The lambda holds its own copy of name, as it outlives this
            // loop.
            handlers_.emplace_back(
                name, UIDispatcher::Handler::FromCallable(
                          [this, name](const std::any& argument) { OnEvent(name, argument); }));
            UIDispatcher::Instance().AddEventListener(name, handlers_.back().second);
            sdkHandlers_.emplace_back(
                name, SdkBus::Handler::FromCallable(
                          [this, name](const std::any& argument) { OnEvent(name, argument); }));
            SdkBus::Instance().AddEventListener(name, sdkHandlers_.back().second);
        }
    }

    // Runs on leaving Play and again from Go. Clearing the lists turns the second call into a
    // no-op.
    void StopListening() {
        for (const auto& [name, handler] : handlers_) {
            UIDispatcher::Instance().RemoveEventListener(name, handler);
        }
        handlers_.clear();
        for (const auto& [name, handler] : sdkHandlers_) {
            SdkBus::Instance().RemoveEventListener(name, handler);
        }
        sdkHandlers_.clear();
    }

    void OnEvent(const std::string& name, const std::any& argument) {
        // Noted for every name listened to, including UpdateProcess, so any of them can serve as a
        // moment; Loop empties the set after its checks.
        firedThisFrame_.insert(name);
        if (name == "UpdateProcess") {
            // The pointer form of any_cast gives null for an empty argument or another type, which
            // leaves the percentage as it was. A fraction of 0.25 becomes 25 percent.
            if (const float* fraction = std::any_cast<float>(&argument)) {
                progress_.percent = *fraction * 100.0f;
            }
            return;
        }
        for (const auto& [event, stage] : StageEvents()) {
            if (event == name) {
                progress_.stage = stage;
                // A new stage starts from zero, since the last percentage belonged to the stage
                // before it.
                progress_.percent = 0;
            }
        }
    }

    void Loop(engine::Engine& engine) {
        const auto started = Clock::now();
        auto lastFrame = started;
        std::string lastScene;
        while (true) {
            const auto now = Clock::now();
            // With fps set, the app's time moves by a fixed step however long the frame really
            // took: 1/30 s at 30. With fps 0 it follows the real time since the last frame, which
            // is close to zero for the first one.
            const double step = options_.fps > 0
                                    ? 1.0 / options_.fps
                                    : std::chrono::duration<double>(now - lastFrame).count();
            lastFrame = now;
            engine.Step(step);
            const std::uint64_t frame = engine.clock().frameCount;
            result_.frames = frame;
            const std::string scene = engine.activeScene().name();
            // lastScene is empty before the first frame, so the first scene does not count as a
            // change and the stage stays with the start-up events until another scene takes over.
            if (scene != lastScene && lastScene.size() > 0) {
                progress_.stage = "in " + scene;
            }
            lastScene = scene;
            UpdateTotals();
            console_->ShowProgress(progress_);

            for (const ScriptedAction& action : options_.actions) {
                // Reached is asked first and in each frame, because it also records when the
                // moment first occurred. The insert succeeds once for each action's address, so an
                // action is carried out once, while two equal entries in the list both run.
                if (Reached(action.when, frame, scene) && done_.insert(&action).second) {
                    Carry(engine, action);
                }
            }
            LogStartedActivities();
            // Checked after the actions, so one that is due in the final frame, such as a
            // screenshot, is still carried out. It also comes before the quit test: when both
            // happen in one frame, the run counts as having reached its moment.
            if (Reached(options_.until, frame, scene)) {
                result_.exitCode = 0;
                result_.reason =
                    "reached " + options_.until.Text() + " at frame " + std::to_string(frame);
                return;
            }
            // Kept until the frame's moments are checked, so that an event raised while the
            // first scene loads, before the first frame, counts for the first frame.
            firedThisFrame_.clear();
            if (engine::Device::quitRequested()) {
                // An app that quits without giving a code counts as having ended with 0.
                result_.exitCode = engine::Device::exitCode().value_or(0);
                result_.reason = "the app quit with " + std::to_string(result_.exitCode);
                return;
            }
            // The limit is in real time, also when a fixed step makes the app's own time run
            // differently.
            const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
            if (elapsed > options_.timeLimitSeconds) {
                Fail("did not reach " + options_.until.Text() + " within " +
                     std::to_string(static_cast<int>(options_.timeLimitSeconds)) + " s");
                return;
            }
            if (options_.fps > 0) {
                // Waits for the rest of the frame's slot, counted from its start. A frame that
                // took longer than its step goes on at once, and the delay is not made up, because
                // the next slot starts from a fresh now.
                std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(step)));
            }
        }
    }

    // Whether this frame is the moment: its event or scene first occurred moment.after frames ago.
    bool Reached(const Moment& moment, std::uint64_t frame, const std::string& scene) {
        if (moment.kind == Moment::Kind::Frame) {
            return frame == moment.frame;
        }
        // Only the first occurrence is recorded; later ones do not move it. An event seen in frame
        // 100 with after set to 30 makes this true in frame 130, and with after 0 in frame 100
        // itself.
        if (!occurredAt_.contains(&moment) && Occurs(moment, frame, firedThisFrame_, scene)) {
            occurredAt_[&moment] = frame;
        }
        const auto occurred = occurredAt_.find(&moment);
        return occurred != occurredAt_.end() && frame == occurred->second + moment.after;
    }

    void UpdateTotals() {
        // Sizes belong to the download stage alone, so they are cleared in the others. While
        // downloading, a frame in which no AssetDownload is found keeps the last totals.
        if (progress_.stage != "downloading") {
            progress_.doneKilobytes = progress_.totalKilobytes = 0;
            return;
        }
        if (const engine::Ref<AssetDownload> coordinator =
                engine::FindObjectOfType<AssetDownload>()) {
            progress_.doneKilobytes = coordinator->TotalCompleteSize;
            progress_.totalKilobytes = coordinator->TotalSize;
        }
    }

    void Carry(engine::Engine& engine, const ScriptedAction& action) {
        switch (action.kind) {
            case ScriptedAction::Kind::Tap:
                engine::EventSystem::current().Tap(action.argument);
                break;
            case ScriptedAction::Kind::BackKey:
                engine::EventSystem::current().PressKey(engine::KeyCode::Escape);
                break;
            case ScriptedAction::Kind::Focus:
                engine.SetApplicationFocus(action.on);
                break;
            case ScriptedAction::Kind::Pause:
                engine.SetApplicationPause(action.on);
                break;
            case ScriptedAction::Kind::Screenshot: {
                fs::path file = action.argument;
                // A relative name is placed under the run folder; an absolute one is used as it
                // stands. The parent folder is created first, because the name may contain folders
                // of its own.
                if (file.is_relative()) {
                    file = options_.runFolder / file;
                }
                fs::create_directories(file.parent_path());
                WriteScreenshot(engine, file);
                result_.screenshots.push_back(file);
                engine::Log::Info("[player] screenshot " + file.string() + " at " +
                                  action.when.Text());
                break;
            }
        }
    }

    // What the app asked the device to open (the store page, a share sheet), as the bridge saw it.
    void LogStartedActivities() {
        const std::vector<engine::AndroidRuntime::Intent> started =
            engine::AndroidRuntime::startedActivities();
        // Starts behind the entries logged in earlier frames, so each activity is logged once; the
        // list is expected to grow only at its end.
        for (std::size_t i = loggedActivities_; i < started.size(); ++i) {
            const engine::AndroidRuntime::Intent& intent = started[i];
            engine::Log::Info("[player] activity started: " + intent.action +
                              (intent.data.empty() ? "" : " " + intent.data) +
                              (intent.packageName.empty() ? "" : " in " + intent.packageName));
        }
        loggedActivities_ = started.size();
    }

    void Fail(const std::string& why) {
        // Also used for the time limit, without an exception. The reason names the stage reached
        // and quotes the last log lines, so it can be understood without the full log.
        result_.exitCode = 1;
        result_.reason =
            why + " (stage: " + progress_.stage + "); last log lines:" + console_->LastLines();
    }

    const PlayerOptions& options_;
    std::shared_ptr<Console> console_;
    LaunchProgress progress_;
    PlayerResult result_;
    std::vector<std::pair<std::string, UIDispatcher::Handler>> handlers_;
    std::vector<std::pair<std::string, SdkBus::Handler>> sdkHandlers_;
    std::set<std::string> firedThisFrame_;
    std::set<const ScriptedAction*> done_;
    // The frame in which each event's or scene's moment first occurred.
    std::map<const Moment*, std::uint64_t> occurredAt_;
    std::size_t loggedActivities_ = 0;
};

}  // namespace

PlayerResult RunPlayer(const PlayerOptions& options, std::ostream& out) {
    // The temporary Run lives until Go has returned its result, so options and out are needed only
    // for the length of this call.
    return Run(options, out).Go();
}

}  // namespace player

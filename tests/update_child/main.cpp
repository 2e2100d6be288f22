// One launch's content update, as the start-up driver runs it, in a process of its own, so that
// the kill test can end it with SIGKILL at any moment.
//
// update_child DATA_FOLDER APP_PACKAGE PACKAGE_DATA_FOLDER SERVER_ADDRESS LOG_FILE
//
// The server address ends with "/" and holds "Android/StreamingAssets/...". Standard output gets
// one line as each stage begins, written at once: "decompress", "download", "complete". Exit
// status: 0 when the start-up work completed, 2 when the app itself must be updated, 3 when it
// did not complete in time, 1 for bad arguments or an error that escaped.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "framework/RegisterFrameworkTypes.h"
#include "framework/common/Global.h"
#include "framework/startup/DownloadMgr.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace {

constexpr auto kLaunchLimit = std::chrono::seconds(90);

// Unbuffered, so that the parent sees the stage even when this process is killed right after.
void Report(std::string_view stage) {
    const std::string line = std::string(stage) + "\n";
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, line.data(), line.size());
}

int RunLaunch(const engine::DeviceProfile& profile, const std::string& serverAddress) {
    engine::ScopedDevice device(profile);
    engine::Engine engine;
    RegisterFrameworkTypes();
    engine::GameObject::Create("Global")->AddComponent<Global>();

    bool complete = false;
    bool appUpdate = false;
    DownloadMgr& manager = DownloadMgr::Instance();
    manager.Reset();
    DownloadMgr::SetDownLoadInfo("Android/StreamingAssets", serverAddress);
    manager.InitStreamingAssets(
        [&] {
            complete = true;
            Report("complete");
        },
        [](std::int32_t) { Report("download"); }, [] {}, [](std::int32_t) { Report("decompress"); },
        [] {}, [&] { appUpdate = true; });

    // Frames follow the real clock, uncapped, as the player's do with a frame cap of 0.
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!complete && !appUpdate) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start > kLaunchLimit) {
            return 3;
        }
        engine.Step(std::chrono::duration<double>(now - last).count());
        last = now;
        std::this_thread::yield();
    }
    return complete ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: update_child DATA_FOLDER APP_PACKAGE PACKAGE_DATA_FOLDER "
                     "SERVER_ADDRESS LOG_FILE\n";
        return 1;
    }
    engine::Log::ClearSinks();
    engine::Log::AddSink(std::make_shared<engine::FileLogSink>(argv[5]));

    engine::DeviceProfile profile;
    profile.platform = engine::PlatformKind::Android;
    profile.writableDataFolder = argv[1];
    profile.appPackagePath = argv[2];
    profile.packageDataFolder = argv[3];
    try {
        return RunLaunch(profile, argv[4]);
    } catch (const std::exception& error) {
        std::cerr << "update_child: " << error.what() << "\n";
        return 1;
    }
}

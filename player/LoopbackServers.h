#pragma once
// The player's own server on a loopback port: the game server's gate, which answers the start-up
// milestone beacons and counts them, and, when given a folder, the content server.

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace player {

class LoopbackServers {
  public:
    // Serves contentFolder, when given, under "/"; the gate is under kGatePath.
    explicit LoopbackServers(const std::optional<std::filesystem::path>& contentFolder);
    ~LoopbackServers();
    LoopbackServers(const LoopbackServers&) = delete;
    LoopbackServers& operator=(const LoopbackServers&) = delete;

    static constexpr const char* kGatePath = "/gate/";

    // "http://127.0.0.1:PORT/".
    std::string BaseUrl() const;
    std::string GateUrl() const { return BaseUrl() + (kGatePath + 1); }
    int beacons() const { return beacons_; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> beacons_{0};
};

}  // namespace player

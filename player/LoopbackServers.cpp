#include "player/LoopbackServers.h"

#include <stdexcept>

namespace player {

LoopbackServers::LoopbackServers(const std::optional<std::filesystem::path>& contentFolder) {
    server_.Get(kGatePath, [this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("cmd") == "addLoading") {
            ++beacons_;
        }
        response.set_content("ok", "text/plain");
    });
    if (contentFolder && !server_.set_mount_point("/", contentFolder->string())) {
        throw std::runtime_error("Cannot serve " + contentFolder->string() +
                                 ": it is not a readable folder");
    }
    // Binding before the thread starts fixes port_ for BaseUrl.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("Cannot open a loopback port for the player's server");
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
        std::this_thread::yield();
    }
}

LoopbackServers::~LoopbackServers() {
    server_.stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string LoopbackServers::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

}  // namespace player

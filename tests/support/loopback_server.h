#pragma once
// An in-process HTTP server on a free loopback port, for tests that need a peer which fails on
// purpose. Routes are added to server() before Start().

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

namespace test_support {

class LoopbackServer {
  public:
    // One request per connection, so stopping never waits out a kept-alive connection.
    LoopbackServer() { server_.set_keep_alive_max_count(1); }
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return server_; }

    // On a free port, or on port (again after an earlier server there stopped); false when that
    // port cannot be bound.
    bool Start(int port = 0) {
        if (port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", port)) {
            port_ = port;
        } else {
            return false;
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
        return true;
    }

    void Stop() {
        releaseStalls = true;
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Stalling handlers wait on this, so stopping the server never hangs.
    std::atomic<bool> releaseStalls{false};

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// A deterministic body of size bytes; another seed (not 0) gives other bytes.
inline std::string PatternBytes(std::size_t size, std::uint32_t seed = 2463534242u) {
    std::string body(size, '\0');
    std::uint32_t state = seed;
    for (auto& byte : body) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return body;
}

}  // namespace test_support

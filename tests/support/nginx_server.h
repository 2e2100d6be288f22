#pragma once
// nginx serving a folder on a free loopback port for as long as the object lives, for the tests
// and the benchmarks that need a real static web server. Its configuration, log and temporary
// folders go into a folder of the caller's.
//
// nginx runs as one process (no master, no workers), so it reads the served folder as the user
// who started it, root or not, and never switches to another user: what this process can read,
// it serves. The served folder is checked for that before nginx starts.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace test_support {

class NginxServer {
  public:
    // Throws std::runtime_error when root cannot be read or nginx does not start, with nginx's
    // error log.
    NginxServer(const std::filesystem::path& folder, const std::filesystem::path& root)
        : folder_(folder) {
        if (::faccessat(AT_FDCWD, root.c_str(), R_OK | X_OK, AT_EACCESS) != 0) {
            throw std::runtime_error("nginx: the served folder " + root.string() +
                                     " cannot be read by this user");
        }
        std::filesystem::create_directories(folder_);
        // A port taken by someone else between the probe and nginx's bind: try another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreePort();
            WriteConfig(root);
            if (Launch()) {
                return;
            }
        }
        throw std::runtime_error("nginx did not start: " + ErrorLog());
    }
    ~NginxServer() { StopProcess(); }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int port() const { return port_; }
    // The address of path ("/a/b") on this server.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::filesystem::path ConfigFile() const { return folder_ / "nginx.conf"; }
    std::filesystem::path ErrorLogFile() const { return folder_ / "error.log"; }

    std::string ErrorLog() const {
        std::ifstream in(ErrorLogFile());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void WriteConfig(const std::filesystem::path& root) const {
        std::ofstream config(ConfigFile());
        config << "daemon off;\nmaster_process off;\nworker_processes 1;\n";
        // Started as root, nginx would look up its default user to own its temporary folders;
        // it stays root anyway in one process, so it says so instead.
        if (::geteuid() == 0) {
            config << "user root;\n";
        }
        config << "pid " << (folder_ / "nginx.pid").string() << ";\n"
               << "error_log " << ErrorLogFile().string() << ";\n"
               << "events { worker_connections 256; }\n"
               << "http {\n  access_log off;\n  sendfile on;\n";
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            config << "  " << kind << "_temp_path " << (folder_ / kind).string() << ";\n";
        }
        config << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
               << "    root " << root.string() << ";\n  }\n}\n";
    }

    // Starts nginx and waits until it accepts connections; false when it exits first.
    bool Launch() {
        const std::string prefix = folder_.string();
        const std::string config = ConfigFile().string();
        const std::string errorLog = ErrorLogFile().string();
        const char* argv[] = {"nginx",        "-p", prefix.c_str(),   "-c",
                              config.c_str(), "-e", errorLog.c_str(), nullptr};
        if (::posix_spawnp(&pid_, "nginx", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            throw std::runtime_error("nginx: the program cannot be started");
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (Connectable(port_)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        StopProcess();
        throw std::runtime_error("nginx did not accept connections in time: " + ErrorLog());
    }

    void StopProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return address;
    }

    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    static bool Connectable(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(port);
        const bool connected =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    std::filesystem::path folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace test_support

#pragma once
// A static content server on loopback for the kill test: serves the files of a folder, ranges
// included, and sends large files at a limited pace, as a real link would, so that a kill can
// find one of them partly received. Only the folder's own files are served.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/temp_dir.h"

namespace kill_test {

class ContentServer {
  public:
    // Files of at least this many bytes are paced.
    static constexpr std::uintmax_t kPacedBytes = std::uintmax_t{1} << 20;
    static constexpr std::size_t kPacedChunkBytes = std::size_t{128} << 10;
    static constexpr auto kPacedChunkPause = std::chrono::milliseconds(2);

    explicit ContentServer(const std::filesystem::path& folder) {
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
            if (item.is_regular_file()) {
                files_[item.path().lexically_relative(folder).generic_string()] = item.path();
            }
        }
        server_.server().Get(R"(/.*)",
                             [this](const httplib::Request& request, httplib::Response& response) {
                                 Serve(request, response);
                             });
        server_.Start();
    }

    // The address of the folder, ending with "/".
    std::string Url() const { return server_.Url("/"); }
    // Requests that asked for a range.
    int rangeRequests() const { return rangeRequests_; }
    void ResetCounts() { rangeRequests_ = 0; }

  private:
    void Serve(const httplib::Request& request, httplib::Response& response) {
        std::string name = request.path;
        name.erase(std::unique(name.begin(), name.end(),
                               [](char left, char right) { return left == '/' && right == '/'; }),
                   name.end());
        const auto found = files_.find(name.substr(1));
        if (found == files_.end()) {
            response.status = 404;
            return;
        }
        if (request.has_header("Range")) {
            ++rangeRequests_;
        }
        const std::uintmax_t size = std::filesystem::file_size(found->second);
        if (size < kPacedBytes) {
            response.set_content(test_support::ReadFile(found->second), "application/octet-stream");
            return;
        }
        auto in = std::make_shared<std::ifstream>(found->second, std::ios::binary);
        response.set_content_provider(
            size, "application/octet-stream",
            [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::vector<char> chunk(std::min(length, kPacedChunkBytes));
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                std::this_thread::sleep_for(kPacedChunkPause);
                return in->gcount() > 0 && sink.write(chunk.data(), chunk.size());
            });
    }

    std::map<std::string, std::filesystem::path> files_;
    std::atomic<int> rangeRequests_{0};
    test_support::LoopbackServer server_;
};

}  // namespace kill_test

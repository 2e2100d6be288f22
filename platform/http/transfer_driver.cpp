#include "platform/http/transfer_driver.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/http.h"
#include "platform/http/body_sink.h"

namespace engine {

namespace {

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The callbacks run inside Perform, on the main thread.
struct TransferCallbacks {
    static std::size_t Body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& request = *static_cast<WebRequest*>(user);
        request.lastDataAt_ = Now();
        if (!request.body_->Write(data, size * count)) {
            return 0;
        }
        // Progress follows the bytes stored, against the announced length when there is one.
        curl_off_t total = -1;
        curl_easy_getinfo(static_cast<CURL*>(request.transfer_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                          &total);
        if (total > 0) {
            double fraction = double(request.body_->size()) / double(total);
            request.SetProgress(static_cast<float>(std::min(fraction, 0.999)));
        }
        return size * count;
    }

    static std::size_t Header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& request = *static_cast<WebRequest*>(user);
        std::string line(data, size * count);
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            request.statusLine_ = std::move(line);
            // Each response of a redirect chain brings its own body.
            request.body_->Clear();
        }
        request.lastDataAt_ = Now();
        return size * count;
    }
};

std::shared_ptr<TransferDriver> TransferDriver::Shared() {
    static std::shared_ptr<TransferDriver> driver = std::make_shared<TransferDriver>();
    return driver;
}

TransferDriver::TransferDriver() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

TransferDriver::~TransferDriver() {
    curl_multi_cleanup(Multi(multi_));
}

void* TransferDriver::Add(WebRequest& request) {
    CURL* easy = curl_easy_init();
    request.statusLine_.clear();
    request.transferErrors_.assign(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.transferErrors_.data());
    curl_easy_setopt(easy, CURLOPT_URL, request.address_.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Large reads: each frame's poll then takes what the socket holds in a few calls.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferCallbacks::Body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferCallbacks::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
    // Only web addresses, also after a redirect: a server must not point a request at local files.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.options_.timeoutSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request.options_.timeoutSeconds * 1000));
    }
    curl_multi_add_handle(Multi(multi_), easy);
    request.startedAt_ = request.lastDataAt_ = Now();
    return easy;
}

void TransferDriver::Remove(void* handle) {
    auto* easy = static_cast<CURL*>(handle);
    curl_multi_remove_handle(Multi(multi_), easy);
    curl_easy_cleanup(easy);
}

void TransferDriver::Perform() {
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        WebRequest* request = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        request->responseCode_ = code;
        std::string error;
        if (result != CURLE_OK) {
            error = request->body_->error();
            if (error.empty()) {
                error = request->transferErrors_.c_str();
            }
            if (error.empty()) {
                error = curl_easy_strerror(result);
            }
        } else if (code >= 400) {
            error = request->statusLine_.empty() ? "HTTP status " + std::to_string(code)
                                                 : request->statusLine_;
        }
        request->transfer_ = nullptr;
        Remove(easy);
        request->Finish(std::move(error));
    }
}

void TransferDriver::WaitForActivity(int milliseconds) {
    curl_multi_poll(Multi(multi_), nullptr, 0, milliseconds, nullptr);
}

}  // namespace engine

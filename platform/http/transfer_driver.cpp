/*
 * Carries web requests on one thread of the driver's own, over one curl multi handle. Add queues a
 * transfer and wakes the thread; Run starts what is queued, lets curl work in Perform, then waits
 * in a poll. Within Perform curl hands headers and body to the callbacks, which feed the request's
 * body sink and, for a partial file, ask its gate what a response is worth. End gives the result
 * to the request and Drop frees the transfer. The mutex guards the list and the pointers by which
 * request and transfer know each other.
 */
#include "platform/http/transfer_driver.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "platform/http.h"
#include "platform/http/ascii_text.h"
#include "platform/http/body_sink.h"
#include "platform/http/resume_gate.h"

namespace engine {

namespace {

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

// Whole milliseconds, at least 1 (0 would mean "no limit" to the transport), clamped far below
// the range of long.
long Milliseconds(double seconds) {
    return static_cast<long>(std::clamp(std::ceil(seconds * 1000), 1.0, 1e12));
}

// Sets transfer options, keeping the first refusal: a refused option fails the request instead
// of dropping what it protects.
class EasyOptions {
  public:
    explicit EasyOptions(CURL* easy) : easy_(easy) {}

    // The value goes to curl's variadic call with the type deduced here, so a number must be
    // written in the type the option expects, such as 1L for a long.
    template <class Value>
    void operator()(CURLoption option, Value value, const char* what) {
        if (!failure_.empty()) {
            return;
        }
        if (CURLcode code = curl_easy_setopt(easy_, option, value); code != CURLE_OK) {
            failure_ = std::string("Cannot set ") + what + ": " + curl_easy_strerror(code);
        }
    }

    const std::string& failure() const { return failure_; }

  private:
    CURL* easy_;
    std::string failure_;
};

// The kind of a transfer's own failure (the body's failures carry their own kind).
RequestErrorKind KindOf(CURLcode result) {
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            return RequestErrorKind::TimedOut;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_WRITE_ERROR:
            return RequestErrorKind::Local;
        default:
            return RequestErrorKind::Transport;
    }
}

}  // namespace

double StallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The callbacks run inside Perform, on the transfer thread, under the driver's lock.
struct TransferCallbacks {
    static std::size_t Body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& request = *static_cast<WebRequest*>(user);
        const std::size_t length = size * count;
        // Every byte received counts towards the stall window, also from headers and from bodies
        // that are then thrown away.
        request.windowBytes_ += length;
        if (request.resume_ && !request.resume_->writing()) {
            return length;  // a redirect's body, not the file's
        }
        if (!request.body_->Write(data, length)) {
            // A count other than length makes curl end the transfer with a write error; the sink's
            // error() holds the reason.
            return 0;
        }
        // Progress follows the bytes stored, against the announced length when there is one.
        std::uint64_t total = 0;
        if (request.resume_) {
            total = request.resume_->fileSize().value_or(0);
        } else {
            curl_off_t announced = -1;
            curl_easy_getinfo(request.transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                              &announced);
            total = announced > 0 ? static_cast<std::uint64_t>(announced) : 0;
        }
        if (total > 0) {
            // For a partial file both numbers include the kept bytes: 400 kept of 1000 and 100
            // more stored give 0.5. The limit keeps the figure below 1, as the transfer has not
            // ended yet.
            double fraction = double(request.body_->size()) / double(total);
            request.transferProgress_ = static_cast<float>(std::min(fraction, 0.999));
        }
        return length;
    }

    static std::size_t Header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& request = *static_cast<WebRequest*>(user);
        const std::size_t length = size * count;
        request.windowBytes_ += length;
        const std::string_view line(data, length);
        // curl passes one line per call, and a status line opens each response, interim ones and
        // redirects included.
        if (line.starts_with("HTTP/")) {
            request.statusLine_ = std::string(TrimBlanks(line));
            // Each response of a redirect chain brings its own body.
            if (request.resume_) {
                request.resume_->BeginResponse();
            } else {
                request.body_->Clear();
            }
            return length;
        }
        if (!request.resume_) {
            return length;
        }
        if (!TrimBlanks(line).empty()) {
            request.resume_->NoteHeader(line);
            return length;
        }
        return TakeAnswer(request) ? length : 0;
    }

    // At the end of a response's headers, before any of its body: false ends the transfer.
    static bool TakeAnswer(WebRequest& request) {
        long status = 0;
        curl_easy_getinfo(request.transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) {
            return true;  // an interim response; the real one follows
        }
        ResumeGate& gate = *request.resume_;
        const RangeAnswer answer = gate.EndHeaders(status);
        if (answer == RangeAnswer::Redirect) {
            // The gate is not writing, so Body discards this body while curl follows the address
            // to the next response.
            return true;
        }
        if (answer == RangeAnswer::Refetch) {
            return false;  // Perform asks again
        }
        if (answer == RangeAnswer::Refuse) {
            gate.Fail(RequestErrorKind::HttpStatus,
                      status >= 400
                          ? request.statusLine_
                          : "Unexpected answer to a file request: " + request.statusLine_);
            return false;
        }
        // Checked before the kept bytes go, so a refused answer leaves the file as it was.
        const std::uint64_t cap = request.options_.sizeCap;
        // With 600 bytes kept and 400 to come the gate announces 1000, and that is held against
        // the cap. An unannounced size counts as 0 and passes; the sink then stops the body at the
        // cap.
        if (gate.fileSize().value_or(0) > cap) {
            gate.Fail(RequestErrorKind::TooLarge, BodySink::SizeCapError(cap));
            return false;
        }
        // Only a whole file empties the sink; an appended range needs its kept bytes. A failed
        // Clear ends the transfer with the sink's error.
        return answer != RangeAnswer::StartOver || request.body_->Clear();
    }
};

std::shared_ptr<TransferDriver> TransferDriver::Shared() {
    static std::shared_ptr<TransferDriver> driver = std::make_shared<TransferDriver>();
    return driver;
}

TransferDriver::TransferDriver() {
    if (CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        setUpError_ = std::string("Cannot start the transport: ") + curl_easy_strerror(code);
        return;
    }
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
        setUpError_ = "Cannot start the transport";
        return;
    }
    // Started last, since Run uses the multi handle at once. After a failed set-up there is no
    // thread, and Add returns the error.
    thread_ = std::thread([this] { Run(); });
}

TransferDriver::~TransferDriver() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(Multi(multi_));
        thread_.join();
    }
    // curl wants each easy handle taken out of the multi handle before either is cleaned up, and
    // the thread must have stopped using them.
    for (WebTransfer& transfer : transfers_) {
        if (transfer.easy != nullptr) {
            curl_multi_remove_handle(Multi(multi_), transfer.easy);
            curl_easy_cleanup(transfer.easy);
        }
    }
    if (multi_ != nullptr) {
        curl_multi_cleanup(Multi(multi_));
    }
}

std::string TransferDriver::Add(WebRequest& request) {
    if (!setUpError_.empty()) {
        return setUpError_;
    }
    {
        const std::lock_guard lock(mutex_);
        // A list keeps its elements in place, so this pointer and the one given to curl in
        // Configure stay valid until Drop erases the transfer.
        request.transfer_ = &transfers_.emplace_back(WebTransfer{&request});
        request.windowStartedAt_ = StallClockSeconds();
        request.windowBytes_ = 0;
    }
    curl_multi_wakeup(Multi(multi_));
    return {};
}

// Must come before the request is destroyed, as curl's callbacks hold a bare pointer to it.
// Perform runs under the lock, and StartQueued drops a detached transfer before the next Perform,
// so no callback reaches the request once this returns. A request that has ended or was detached
// already is left alone.
void TransferDriver::Detach(WebRequest& request) {
    {
        const std::lock_guard lock(mutex_);
        if (request.transfer_ == nullptr) {
            return;
        }
        request.transfer_->request = nullptr;
        request.transfer_ = nullptr;
    }
    curl_multi_wakeup(Multi(multi_));
}

void TransferDriver::WaitForEnd(const WebRequest& request, int milliseconds) {
    // End sets the flag under this same mutex, so an end cannot slip in between the test and the
    // wait. Nothing tells the caller whether the end or the time-out came first.
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                    [&] { return request.transferEnded_.load(); });
}

void TransferDriver::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Has to run before Perform, which expects each transfer curl works on to have a request.
        StartQueued();
        Perform();
        lock.unlock();
        // Returns at socket activity, at the transport's next time-out or at a wake-up.
        curl_multi_poll(Multi(multi_), nullptr, 0, 1000, nullptr);
        lock.lock();
    }
}

void TransferDriver::StartQueued() {
    for (auto transfer = transfers_.begin(); transfer != transfers_.end();) {
        // Taken first, as Drop erases the current element.
        auto next = std::next(transfer);
        if (transfer->request == nullptr) {
            Drop(transfer);
        } else if (transfer->easy == nullptr) {
            if (std::string failure = Configure(*transfer); !failure.empty()) {
                End(*transfer, RequestErrorKind::Local, std::move(failure));
                Drop(transfer);
            }
        }
        transfer = next;
    }
}

// Returns an empty string once the handle has joined the multi handle, else the error with the
// handle freed. Perform calls it a second time when a range is refetched.
std::string TransferDriver::Configure(WebTransfer& transfer) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return "Cannot start a transfer";
    }
    WebRequest& request = *transfer.request;
    const RequestOptions& options = request.options_;
    request.statusLine_.clear();
    // curl keeps the pointer and writes here, so the buffer must keep its size and place while the
    // handle is in use.
    request.transferErrors_.assign(CURL_ERROR_SIZE, '\0');
    EasyOptions set(easy);
    set(CURLOPT_ERRORBUFFER, request.transferErrors_.data(), "the error buffer");
    set(CURLOPT_URL, request.address_.c_str(), "the address");
    set(CURLOPT_PRIVATE, &transfer, "the transfer");
    set(CURLOPT_NOSIGNAL, 1L, "no signals");
    // Large reads: each pass takes what the socket holds in a few calls.
    set(CURLOPT_BUFFERSIZE, 512L * 1024, "the buffer size");
    set(CURLOPT_WRITEFUNCTION, &TransferCallbacks::Body, "the body callback");
    set(CURLOPT_WRITEDATA, &request, "the body callback's request");
    set(CURLOPT_HEADERFUNCTION, &TransferCallbacks::Header, "the header callback");
    set(CURLOPT_HEADERDATA, &request, "the header callback's request");
    // Only web addresses, also after a redirect: a server must not point a request at local files.
    set(CURLOPT_PROTOCOLS_STR, "http,https", "the allowed protocols");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https", "the allowed redirect protocols");
    set(CURLOPT_FOLLOWLOCATION, 1L, "redirects");
    set(CURLOPT_MAXREDIRS, 10L, "the redirect limit");
    set(CURLOPT_SSL_VERIFYPEER, 1L, "peer verification");
    set(CURLOPT_SSL_VERIFYHOST, 2L, "host verification");
    // A start of 5000 asks for "5000-", everything from that byte on.
    if (request.resume_) {
        // The gate holds the cap against the whole file the answer announces.
        if (const std::uint64_t start = request.resume_->rangeStart(); start > 0) {
            set(CURLOPT_RANGE, (std::to_string(start) + "-").c_str(), "the range");
        }
    } else {
        // An announced length over the cap fails before any byte; the body sink holds the cap
        // for bodies without one.
        set(CURLOPT_MAXFILESIZE_LARGE,
            static_cast<curl_off_t>(
                std::min<std::uint64_t>(options.sizeCap, std::numeric_limits<curl_off_t>::max())),
            "the size cap");
    }
    if (options.connectTimeoutSeconds > 0) {
        set(CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(options.connectTimeoutSeconds),
            "the connection time-out");
    }
    if (options.timeoutSeconds > 0) {
        set(CURLOPT_TIMEOUT_MS, Milliseconds(options.timeoutSeconds), "the time-out");
    }
    if (!set.failure().empty()) {
        curl_easy_cleanup(easy);
        return set.failure();
    }
    if (CURLMcode code = curl_multi_add_handle(Multi(multi_), easy); code != CURLM_OK) {
        curl_easy_cleanup(easy);
        return std::string("Cannot start a transfer: ") + curl_multi_strerror(code);
    }
    // Set only after the handle has joined, so Drop and the destructor may remove whatever is not
    // null.
    transfer.easy = easy;
    request.windowStartedAt_ = StallClockSeconds();
    request.windowBytes_ = 0;
    return {};
}

void TransferDriver::Drop(std::list<WebTransfer>::iterator transfer) {
    if (transfer->easy != nullptr) {
        curl_multi_remove_handle(Multi(multi_), transfer->easy);
        curl_easy_cleanup(transfer->easy);
    }
    transfers_.erase(transfer);
}

void TransferDriver::End(WebTransfer& transfer, RequestErrorKind kind, std::string error) {
    WebRequest& request = *transfer.request;
    request.endKind_ = kind;
    request.endError_ = std::move(error);
    request.transfer_ = nullptr;
    transfer.request = nullptr;
    // Stored last with release order, so a thread that reads the flag with acquire order also sees
    // the result. The request is not touched after this, as its owner may be done with it.
    request.transferEnded_.store(true, std::memory_order_release);
    ended_.notify_all();
}

void TransferDriver::Perform() {
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // Read out now, since removing the handle makes the message invalid.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        WebTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        const auto at = std::find_if(transfers_.begin(), transfers_.end(),
                                     [&](const WebTransfer& each) { return &each == transfer; });
        WebRequest* request = transfer->request;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        request->endCode_ = code;
        ResumeGate* gate = request->resume_.get();
        // Looked at before the result, which is only the write error caused by Header's 0.
        // AskWhole clears the answer and the range start, so a transfer refetches at most once.
        if (gate && gate->answer() == RangeAnswer::Refetch) {
            // The range was refused or did not fit: the whole file, with nothing kept.
            curl_multi_remove_handle(Multi(multi_), easy);
            curl_easy_cleanup(easy);
            // Cleared so that Drop does not free the handle again if a step below fails.
            transfer->easy = nullptr;
            gate->AskWhole();
            if (!request->body_->Clear()) {
                End(*transfer, request->body_->errorKind(), request->body_->error());
                Drop(at);
            } else if (std::string failure = Configure(*transfer); !failure.empty()) {
                End(*transfer, RequestErrorKind::Local, std::move(failure));
                Drop(at);
            }
            continue;
        }
        RequestErrorKind kind = RequestErrorKind::None;
        std::string error;
        // The most telling cause wins: a refusal by the gate or the sink reaches curl as a mere
        // write error.
        if (gate && gate->failureKind() != RequestErrorKind::None) {
            kind = gate->failureKind();
            error = gate->failure();
        } else if (result == CURLE_FILESIZE_EXCEEDED) {
            kind = RequestErrorKind::TooLarge;
            error = BodySink::SizeCapError(request->options_.sizeCap);
        } else if (result != CURLE_OK && !request->body_->error().empty()) {
            kind = request->body_->errorKind();
            error = request->body_->error();
        } else if (result != CURLE_OK) {
            kind = KindOf(result);
            error = request->transferErrors_.c_str();
            if (error.empty()) {
                error = curl_easy_strerror(result);
            }
        } else if (code >= 400) {
            // No option makes curl fail on an error status, so its result is CURLE_OK here. A gate
            // has refused such a status already.
            kind = RequestErrorKind::HttpStatus;
            error = request->statusLine_.empty() ? "HTTP status " + std::to_string(code)
                                                 : request->statusLine_;
        } else if (gate && !gate->writing()) {
            // A redirect that led nowhere: nothing of the file came.
            kind = RequestErrorKind::HttpStatus;
            error = "No file in the answer: " + request->statusLine_;
        }
        // None with an empty error stands for success.
        End(*transfer, kind, std::move(error));
        Drop(at);
    }
}

}  // namespace engine

/*
 * Takes a request from its address to a finished body. Get starts either a transfer on the shared
 * driver or a worker thread that reads a file or package entry, and the main thread notices the
 * end in Poll, which Wait also calls in its loop. Results reach the caller through Finish, which
 * closes the body, stores the outcome and marks the request done last. Before Finish runs, the
 * worker must be joined or the transfer ended or detached, because until then another thread may
 * still be using the body.
 */
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/content/zip_archive.h"
#include "platform/engine.h"
#include "platform/files/regular_file.h"
#include "platform/http.h"
#include "platform/http/address.h"
#include "platform/http/body_folder.h"
#include "platform/http/body_sink.h"
#include "platform/http/resume_gate.h"
#include "platform/http/transfer_driver.h"

namespace engine {

namespace {

std::string SecondsText(double seconds) {
    // The %g form has no trailing zeros, so 30.0 reads "30" and 0.25 reads "0.25"; a rejected NaN
    // or infinity prints as a word.
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Why options cannot be used, or nothing: every duration is a finite number of seconds, 0 or more.
std::string InvalidOption(const RequestOptions& options) {
    const std::pair<const char*, double> durations[] = {
        {"timeoutSeconds", options.timeoutSeconds},
        {"connectTimeoutSeconds", options.connectTimeoutSeconds},
        {"stallSeconds", options.stallSeconds},
    };
    for (const auto& [name, seconds] : durations) {
        // The finite test is needed beside the sign test, since NaN < 0 is false and NaN would
        // pass. A timeoutSeconds of -1 gives "Invalid request option timeoutSeconds: -1".
        if (!std::isfinite(seconds) || seconds < 0) {
            return std::string("Invalid request option ") + name + ": " + SecondsText(seconds);
        }
    }
    return {};
}

}  // namespace

const char* RequestErrorKindName(RequestErrorKind kind) {
    switch (kind) {
        case RequestErrorKind::None:
            return "none";
        case RequestErrorKind::Aborted:
            return "aborted";
        case RequestErrorKind::Stalled:
            return "stalled";
        case RequestErrorKind::TimedOut:
            return "timed out";
        case RequestErrorKind::HttpStatus:
            return "HTTP status";
        case RequestErrorKind::Transport:
            return "transport";
        case RequestErrorKind::TooLarge:
            return "too large";
        case RequestErrorKind::Local:
            return "local";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so
    // compilers can warn about a kind that was added without a name.
    return "unknown";
}

// A read of a local file or a package entry, on a worker thread so a large file never holds up a
// frame. The worker owns the body until finished is set.
struct WebRequest::LocalRead {
    std::thread worker;
    // Stored last by the worker. The plain errorKind and error fields may be read by the main
    // thread only after it sees this set or has joined.
    std::atomic<bool> finished{false};
    // Looked at once per chunk in Take, so a cancel takes effect at the next chunk and not in the
    // middle of a read.
    std::atomic<bool> cancelled{false};
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    RequestErrorKind errorKind = RequestErrorKind::None;
    std::string error;

    void Fail(RequestErrorKind kind, std::string text) {
        errorKind = kind;
        error = std::move(text);
    }

    ~LocalRead() {
        // Set before the join, which would otherwise wait for the whole file to be read. The join
        // itself cannot be left out: destroying a joinable std::thread terminates the program.
        cancelled = true;
        if (worker.joinable()) {
            worker.join();
        }
    }

    // Feeds a chunk to the body; false stops the read.
    bool Take(BodySink& body, const char* data, std::size_t size) {
        if (cancelled) {
            Fail(RequestErrorKind::Aborted, "Request aborted");
            return false;
        }
        if (!body.Write(data, size)) {
            Fail(body.errorKind(), body.error());
            return false;
        }
        done += size;
        return true;
    }
};

std::shared_ptr<WebRequest> WebRequest::Get(std::string address, RequestOptions options) {
    std::shared_ptr<WebRequest> request(new WebRequest(std::move(address), std::move(options)));
    request->Start();
    // A bad option or an unsupported address finishes the request inside Start, so only one still
    // running is given to the engine to track.
    if (Engine* engine = Engine::TryCurrent(); engine != nullptr && !request->isDone()) {
        engine->Track(request);
    }
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Fetch(std::string address, RequestOptions options) {
    auto request = Get(std::move(address), std::move(options));
    request->Wait();
    return request;
}

// The body is built from options_, because the parameter has been moved from by then. Members
// initialise in declaration order, so options_ has to be declared before body_.
WebRequest::WebRequest(std::string address, RequestOptions options)
    : address_(std::move(address)),
      options_(std::move(options)),
      body_(std::make_unique<BodySink>(options_.memoryLimit, options_.sizeCap,
                                       BodyFolders::Instance().Prepare(options_.temporaryFolder),
                                       options_.computeMd5)) {}

WebRequest::~WebRequest() {
    local_.reset();  // joins the worker before the body goes
    if (driver_) {
        driver_->Detach(*this);
    }
}

void WebRequest::Start() {
    if (std::string invalid = InvalidOption(options_); !invalid.empty()) {
        Finish(RequestErrorKind::Local, std::move(invalid));
        return;
    }
    ParsedAddress parsed = ParseAddress(address_);
    switch (parsed.kind) {
        case ParsedAddress::Kind::Web:
            // The partial file is opened before Add, since the thread may deliver bytes as soon as
            // it has the transfer. On false the request is already finished with the body's error.
            if (!OpenPartialFile(true)) {
                return;
            }
            driver_ = TransferDriver::Shared();
            if (std::string error = driver_->Add(*this); !error.empty()) {
                Finish(RequestErrorKind::Local, std::move(error));
            }
            return;
        case ParsedAddress::Kind::File:
            if (OpenPartialFile(false)) {
                StartLocalRead(std::move(parsed.path));
            }
            return;
        case ParsedAddress::Kind::Package:
            if (OpenPartialFile(false)) {
                StartPackageRead(std::move(parsed.path), std::move(parsed.entry));
            }
            return;
        case ParsedAddress::Kind::Unsupported:
            Finish(RequestErrorKind::Local, "Unsupported address: " + address_);
            return;
        case ParsedAddress::Kind::Refused:
            Finish(RequestErrorKind::Local, std::move(parsed.refusal));
            return;
    }
}

bool WebRequest::OpenPartialFile(bool web) {
    if (options_.partialFile.empty()) {
        return true;
    }
    // Only a web request can ask for the rest; a local read is whole and cheap.
    if (!body_->OpenPartial(options_.partialFile, web ? options_.partialKeptBytes : 0)) {
        Finish(body_->errorKind(), body_->error());
        return false;
    }
    if (web) {
        // The gate takes the body's size just after opening, before any new bytes can change it.
        resume_ = std::make_unique<ResumeGate>(body_->size());
    }
    return true;
}

void WebRequest::StartLocalRead(std::filesystem::path path) {
    local_ = std::make_shared<LocalRead>();
    // The worker gets plain pointers. If it shared ownership of LocalRead, the last release could
    // happen on the worker, whose destructor would then join its own thread.
    local_->worker = std::thread([read = local_.get(), body = body_.get(), path = std::move(path)] {
        try {
            RegularFile file(path);
            read->total = file.size();
            // Reads at most 65,536 bytes at a time, which also bounds how much is read before a
            // cancel is noticed.
            std::vector<char> buffer(std::size_t{1} << 16);
            while (std::size_t count = file.Read(buffer.data(), buffer.size())) {
                if (!read->Take(*body, buffer.data(), count)) {
                    break;
                }
            }
        } catch (const std::exception& error) {
            // An exception leaving a thread function would terminate the program, so it is stored
            // for Poll to report.
            read->Fail(RequestErrorKind::Local, error.what());
        }
        read->finished = true;
    });
}

void WebRequest::StartPackageRead(std::filesystem::path package, std::string entry) {
    local_ = std::make_shared<LocalRead>();
    local_->worker = std::thread([read = local_.get(), body = body_.get(),
                                  package = std::move(package), entry = std::move(entry)] {
        try {
            if (!IsSafeEntryName(entry)) {
                throw ContentError("Unsafe entry name " + entry);
            }
            RegularFile checked(package);
            ZipArchive archive(package);
            // Take's answer is passed back to stop the read. The total arrives with each chunk, so
            // an entry that yields no chunk leaves it at 0 and Poll sets no progress.
            archive.ReadChunks(entry, [&](const char* data, std::size_t size, std::uint64_t total) {
                read->total = total;
                return read->Take(*body, data, size);
            });
        } catch (const std::exception& error) {
            read->Fail(RequestErrorKind::Local, error.what());
        }
        read->finished = true;
    });
}

void WebRequest::Finish(RequestErrorKind kind, std::string error) {
    // The body is told of success or failure in both cases. Its own error is used only when there
    // was none before, so a failed transfer keeps its first cause.
    if (!body_->Finish(error.empty()) && error.empty()) {
        kind = body_->errorKind();
        error = body_->error();
    }
    md5_ = body_->md5();
    errorKind_ = kind;
    error_ = std::move(error);
    // Comes last because once isDone holds, Guarded stops locking and text reads the body.
    MarkDone();
}

void WebRequest::Poll() {
    if (isDone()) {
        return;
    }
    if (local_) {
        // A total of 0 means the size is not known yet and must not be divided by. With 512 of
        // 2048 bytes progress is 0.25; with all 2048 it stays at 0.999 until Finish.
        if (std::uint64_t total = local_->total; total > 0) {
            SetProgress(std::min(0.999f, static_cast<float>(static_cast<double>(local_->done) /
                                                            static_cast<double>(total))));
        }
        if (local_->finished) {
            if (local_->worker.joinable()) {
                local_->worker.join();
            }
            // Both results are taken out before reset destroys the LocalRead that holds them.
            const RequestErrorKind kind = local_->errorKind;
            std::string error = std::move(local_->error);
            local_.reset();
            Finish(kind, std::move(error));
        }
        return;
    }
    // TakeTransferEnd reads the end fields without the lock, which relies on this acquire load
    // seeing a flag that was set after they were written.
    if (transferEnded_.load(std::memory_order_acquire)) {
        TakeTransferEnd();
        return;
    }
    SetProgress(transferProgress_);
    if (options_.stallSeconds <= 0) {
        return;
    }
    const double now = StallClockSeconds();
    if (now - windowStartedAt_ < options_.stallSeconds) {
        return;
    }
    // Reads and clears the count in one step, so bytes arriving meanwhile count for the next
    // window. With stallSeconds 10 and a minimum of 500, a window with 499 bytes stalls, while 500
    // starts a new one. A minimum of 0 never stalls.
    const std::uint64_t bytes = windowBytes_.exchange(0);
    windowStartedAt_ = now;
    if (bytes < options_.stallMinimumBytes) {
        // The transfer can end between the check above and this call. After the detach the flag
        // can no longer change, so a second look decides between the real result and a stall.
        driver_->Detach(*this);
        if (transferEnded_.load(std::memory_order_acquire)) {
            TakeTransferEnd();  // it ended before the guard gave up on it
            return;
        }
        Finish(RequestErrorKind::Stalled,
               "Transfer stalled: " + std::to_string(bytes) + " bytes in " +
                   SecondsText(options_.stallSeconds) + " s, fewer than the " +
                   std::to_string(options_.stallMinimumBytes) + " needed");
    }
}

void WebRequest::TakeTransferEnd() {
    responseCode_ = endCode_;
    Finish(endKind_, std::move(endError_));
}

template <class Reading>
auto WebRequest::Guarded(Reading reading) const {
    // Without a driver, or once done, no transfer thread is writing. Otherwise the result is
    // copied out before the lock is released, since auto returns by value.
    if (!driver_ || isDone()) {
        return reading();
    }
    const auto lock = driver_->Lock();
    return reading();
}

void WebRequest::Wait() {
    while (!isDone()) {
        if (local_) {
            // Poll then finds the worker no longer joinable, skips its own join and finishes the
            // request.
            local_->worker.join();
            local_->finished = true;
        } else {
            // Waits in slices of 20 ms so that Poll's stall check keeps running; one long wait
            // would leave a silent transfer unnoticed.
            driver_->WaitForEnd(*this, 20);
        }
        Poll();
    }
}

void WebRequest::Abort() {
    if (isDone()) {
        return;
    }
    if (local_) {
        // Either branch stops the other thread before Finish closes the body. A transfer that
        // ended but was not yet polled is still reported as aborted.
        local_.reset();  // cancels and joins
    } else if (driver_) {
        driver_->Detach(*this);
    }
    Finish(RequestErrorKind::Aborted, "Request aborted");
}

std::uint64_t WebRequest::resumedBytes() const {
    return Guarded([&] { return resume_ ? resume_->resumedBytes() : 0; });
}

std::uint64_t WebRequest::bodySize() const {
    return Guarded([&] { return body_->size(); });
}

std::string WebRequest::text() const {
    // Empty until the request is done. A failed request also answers whatever its body holds, so
    // callers check success separately.
    return isDone() ? body_->ReadAll() : std::string();
}

std::vector<std::uint8_t> WebRequest::bytes() const {
    std::string body = text();
    return {body.begin(), body.end()};
}

bool WebRequest::bodyInFile() const {
    return Guarded([&] { return body_->inFile(); });
}

std::filesystem::path WebRequest::bodyFile() const {
    return Guarded([&] { return body_->filePath(); });
}

void WebRequest::SaveTo(const std::filesystem::path& destination) {
    if (!succeeded()) {
        throw std::runtime_error("Cannot save " + address_ + ": " +
                                 (isDone() ? error_ : std::string("the request is not done")));
    }
    body_->SaveTo(destination);
}

}  // namespace engine

#pragma once
// One request type for every address the engine reads: http and https (moved on by the transport's
// own thread, finished at the first frame after their last byte, never blocking a frame), file://
// addresses, plain paths, and "jar:file://" + package + "!/" + entry
// addresses into an app package. A frame routine co_awaits a request; the few blocking reads call
// Wait().

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/scene/async_operation.h"

namespace engine {

struct RequestOptions {
    // The whole request, in seconds of real time; 0 for none.
    double timeoutSeconds = 0;
    // Setting up the connection (name look-up, connect, TLS), in seconds; 0 for the transport's
    // own limit.
    double connectTimeoutSeconds = 15;
    // The minimum-speed guard: a web transfer fails when fewer than stallMinimumBytes arrive in any
    // stretch of stallSeconds (a server that stops sending, or sends a byte now and then);
    // stallSeconds 0 for none.
    double stallSeconds = 30;
    std::uint64_t stallMinimumBytes = 16 * 1024;
    // The most body a request takes, announced or not; larger bodies fail the request.
    std::uint64_t sizeCap = std::uint64_t{1} << 30;
    // Bodies larger than this stream to a temporary file instead of memory.
    std::size_t memoryLimit = std::size_t{4} << 20;
    // Where those temporary files go; empty for a folder under the device's writable data folder.
    // Files left there by a killed process are removed when this process first uses the folder.
    std::filesystem::path temporaryFolder;
    // Hash the body as it arrives (md5()); off by default, as it costs a pass over every byte.
    bool computeMd5 = false;
    // A file of the caller's that the body goes into instead of memory or a temporary file; it
    // stays after the request (SaveTo moves it) and belongs outside temporaryFolder. A web
    // request continues after its first partialKeptBytes (at most what it holds) with a range
    // request: the rest is appended when the server sends exactly the rest of the file, the
    // whole file replaces the kept bytes when the server ignores the range, and the whole file
    // is asked for again when the server refuses the range or sends another one. An error
    // status leaves the file as it was. Other addresses read the whole file into it. sizeCap,
    // bodySize() and md5() count the whole file, the kept bytes included.
    std::filesystem::path partialFile;
    std::uint64_t partialKeptBytes = std::numeric_limits<std::uint64_t>::max();
};

// Why a request failed, so that callers react to the cause and logs say it without parsing text.
enum class RequestErrorKind {
    None,        // succeeded, or not done yet
    Aborted,     // Abort() ended it
    Stalled,     // the minimum-speed guard gave up on it
    TimedOut,    // the connection or the whole request outlasted its time-out
    HttpStatus,  // the server answered with an error status, or one that carries no file into a
                 // partialFile: responseCode() holds it
    Transport,   // refused or reset connection, name look-up, TLS, a short or malformed response
    TooLarge,    // the body passed its size cap, announced or streamed: the server's file is not
                 // the one asked for, so trying again as it is will not help
    Local,       // this side: an unusable option or address, a local file that cannot be read,
                 // a body that cannot be written
};

// The kind's name for logs: "aborted", "stalled", "timed out", "HTTP status", "transport",
// "too large", "local"; "none" for None.
const char* RequestErrorKindName(RequestErrorKind kind);

class BodySink;
class ResumeGate;
class TransferDriver;
struct WebTransfer;

class WebRequest final : public AsyncOperation {
  public:
    // Starts reading address. The current engine, if any, polls the request every frame.
    static std::shared_ptr<WebRequest> Get(std::string address, RequestOptions options = {});
    // Starts and waits: for the reads that must block.
    static std::shared_ptr<WebRequest> Fetch(std::string address, RequestOptions options = {});

    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& address() const { return address_; }

    // Blocks the calling thread until the request is done.
    void Wait();
    // Ends the request now with the error "Request aborted" (kind Aborted).
    void Abort();

    // Done without an error.
    bool succeeded() const { return isDone() && error_.empty(); }
    // Empty on success; otherwise the transport's message, or the status line of an HTTP error.
    const std::string& error() const { return error_; }
    // What kind of failure error() describes; None on success.
    RequestErrorKind errorKind() const { return errorKind_; }
    // The HTTP status code; 0 for other addresses and before a response.
    long responseCode() const { return responseCode_; }

    // The body so far (complete once done). Streamed bodies are read back from their file.
    std::uint64_t bodySize() const;
    std::string text() const;
    std::vector<std::uint8_t> bytes() const;
    // With a partialFile: how many bytes of the body the file kept from before (0 when the whole
    // file came in this request).
    std::uint64_t resumedBytes() const;
    // Lower-case hex MD5 of the whole body, known once done; empty unless computeMd5 was asked
    // and the request succeeded.
    const std::string& md5() const { return md5_; }
    // Set when the body went to a file: a temporary one (removed with the request unless
    // saved) or the partialFile.
    bool bodyInFile() const;
    std::filesystem::path bodyFile() const;
    // Stores the body at destination, replacing it atomically: a reader sees the old file or the
    // whole new one. Throws std::runtime_error when the body is incomplete or the write fails.
    void SaveTo(const std::filesystem::path& destination);

    void Poll() override;

  private:
    friend class TransferDriver;
    friend struct TransferCallbacks;
    WebRequest(std::string address, RequestOptions options);
    void Start();
    // Points the body at options_.partialFile, if any; false when it cannot be opened.
    bool OpenPartialFile(bool web);
    void StartLocalRead(std::filesystem::path path);
    void StartPackageRead(std::filesystem::path package, std::string entry);
    // kind None with an empty error for success.
    void Finish(RequestErrorKind kind, std::string error);

    std::string address_;
    RequestOptions options_;
    std::unique_ptr<BodySink> body_;
    std::string error_;
    RequestErrorKind errorKind_ = RequestErrorKind::None;
    std::string md5_;
    long responseCode_ = 0;

    // Takes the end the transfer thread handed over.
    void TakeTransferEnd();
    // The body's state, read under the driver's lock while the transfer thread may write it.
    template <class Reading>
    auto Guarded(Reading reading) const;

    // Web transfers. While one runs, the transfer thread writes the state below under the
    // driver's lock (the atomics without it); once transferEnded_ is set it touches none of it.
    std::shared_ptr<TransferDriver> driver_;
    WebTransfer* transfer_ = nullptr;     // the transfer inside the driver
    std::unique_ptr<ResumeGate> resume_;  // with a partialFile
    std::string statusLine_;
    std::string transferErrors_;
    std::atomic<bool> transferEnded_{false};
    RequestErrorKind endKind_ = RequestErrorKind::None;
    std::string endError_;
    long endCode_ = 0;
    std::atomic<float> transferProgress_{0};
    // The minimum-speed guard's current stretch.
    std::atomic<double> windowStartedAt_{0};
    std::atomic<std::uint64_t> windowBytes_{0};

    // Local reads run on a worker thread; the frame picks up their end.
    struct LocalRead;
    std::shared_ptr<LocalRead> local_;
};

}  // namespace engine

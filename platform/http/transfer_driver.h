#pragma once
// The one libcurl multi handle all web requests share, so connections are reused. It runs on a
// thread of its own, which alone touches curl handles: bytes are taken as they arrive, and a
// finished transfer is handed to its request, which the frame's poll then finishes. Requests
// stay main-thread objects: the thread touches their transfer state only under the driver's
// lock, and never again once a request detaches or its transfer ended.

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class WebRequest;
enum class RequestErrorKind;

// Seconds on the steady clock that a request's stall window is measured by, on both threads.
double StallClockSeconds();

// One request's transfer, owned by the driver.
struct WebTransfer {
    WebRequest* request;   // null once the request detached
    void* easy = nullptr;  // the curl handle, once the thread set it up
};

class TransferDriver {
  public:
    static std::shared_ptr<TransferDriver> Shared();
    TransferDriver();
    ~TransferDriver();
    TransferDriver(const TransferDriver&) = delete;
    TransferDriver& operator=(const TransferDriver&) = delete;

    // Hands the request's transfer to the thread; returns why it could not start, or nothing.
    std::string Add(WebRequest& request);
    // Ends the request's transfer, if it runs: after this the thread never touches the request.
    void Detach(WebRequest& request);
    // Waits at most milliseconds for the request's transfer to end.
    void WaitForEnd(const WebRequest& request, int milliseconds);
    // Held while reading transfer state the thread writes.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }

  private:
    void Run();
    // On the thread, under the lock: starts, removes and finishes transfers.
    void StartQueued();
    void Perform();
    std::string Configure(WebTransfer& transfer);
    void Drop(std::list<WebTransfer>::iterator transfer);
    void End(WebTransfer& transfer, RequestErrorKind kind, std::string error);

    void* multi_ = nullptr;
    std::string setUpError_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::list<WebTransfer> transfers_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine

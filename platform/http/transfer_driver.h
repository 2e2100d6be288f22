#pragma once
// The one libcurl multi handle all web requests share, so connections are reused. Driven from the
// main thread: every poll of a request performs whatever the sockets allow, without waiting.

#include <memory>
#include <string>

namespace engine {

class WebRequest;

class TransferDriver {
  public:
    static std::shared_ptr<TransferDriver> Shared();
    TransferDriver();
    ~TransferDriver();
    TransferDriver(const TransferDriver&) = delete;
    TransferDriver& operator=(const TransferDriver&) = delete;

    // Starts the request's transfer and sets its handle; returns why it could not, or nothing.
    std::string Add(WebRequest& request);
    void Remove(void* handle);
    // Moves every transfer on as far as it can without waiting; finishes completed requests.
    void Perform();
    // Waits at most milliseconds for socket activity (the blocking form only).
    void WaitForActivity(int milliseconds);

  private:
    void* multi_ = nullptr;
    std::string setUpError_;
};

}  // namespace engine

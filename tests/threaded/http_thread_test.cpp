// Web transfers run on the transport's own thread and are handed to the frame: these cases cross
// that hand-over (run under ThreadSanitizer as well).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/http.h"
#include "support/loopback_server.h"

namespace {

using engine::RequestErrorKind;
using engine::WebRequest;
using test_support::PatternBytes;

// Both the served body and the size BodyArrives waits for come from this: 256 * 1024 = 262144
// bytes. With a shorter body that wait would run to its deadline.
constexpr std::size_t kBodySize = 256 * 1024;

class HttpThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.server().Get("/body", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/octet-stream");
        });
        // Holds its answer until released, then sends a short body.
        server.server().Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            // Either flag ends the hold. Until one is set the handler stays in this loop, so a
            // test that uses /held keeps the answer back for as long as it needs.
            while (!server.releaseStalls && !releaseHeld) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            response.set_content("held", "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }

    // Waits, without a frame, until the transport holds the whole body.
    static bool BodyArrives(const WebRequest& request, std::uint64_t size) {
        // A stuck transfer makes this return false after 20 seconds, so the test fails instead of
        // hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (request.bodySize() < size) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The handlers read body and releaseHeld through this, so both are declared before server:
    // members are destroyed in reverse order, which ends engine first, then server, and only then
    // what the handlers use.
    const std::string body = PatternBytes(kBodySize);
    std::atomic<bool> releaseHeld{false};
    test_support::LoopbackServer server;
    engine::Engine engine;
};

TEST_F(HttpThreadTest, ABodyThatArrivesBetweenFramesIsDoneAtTheNextFrame) {
    auto request = WebRequest::Get(server.Url("/body"));
    ASSERT_TRUE(BodyArrives(*request, kBodySize));
    // Completions become visible only at a frame.
    EXPECT_FALSE(request->isDone());
    engine.Step(0.016);
    ASSERT_TRUE(request->isDone());
    ASSERT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), body);
}

TEST_F(HttpThreadTest, RequestsEndedOrDroppedWhileTheThreadServesThemLeaveTheRestWhole) {
    enum class Fate { Complete, Abort, Drop };
    const Fate fates[] = {Fate::Complete, Fate::Abort, Fate::Drop,     Fate::Complete,
                          Fate::Abort,    Fate::Drop,  Fate::Complete, Fate::Drop};
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (Fate fate : fates) {
        // Requests to be aborted or dropped go to /held, which cannot answer before releaseHeld is
        // set, so they are still unfinished when the loop below ends them.
        requests.push_back(WebRequest::Get(server.Url(fate == Fate::Complete ? "/body" : "/held")));
    }
    engine.Step(0.016);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (fates[i] == Fate::Abort) {
            requests[i]->Abort();
            // The abort shows at once, with no further frame.
            EXPECT_EQ(requests[i]->errorKind(), RequestErrorKind::Aborted);
        } else if (fates[i] == Fate::Drop) {
            // The slot stays in the vector as a null pointer, which keeps the indices in step with
            // fates; the last loop must therefore check the fate before it touches a request.
            requests[i].reset();
        }
    }
    releaseHeld = true;
    // One 20-second limit shared by the three complete requests, at indices 0, 3 and 6, not a
    // limit for each.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (fates[i] != Fate::Complete) {
            continue;
        }
        while (!requests[i]->isDone() && std::chrono::steady_clock::now() < deadline) {
            engine.Step(0.016);
        }
        ASSERT_TRUE(requests[i]->succeeded()) << i << ": " << requests[i]->error();
        EXPECT_EQ(requests[i]->text(), body) << i;
    }
}

TEST_F(HttpThreadTest, ABlockingFetchEndsWhileAnotherTransferStillWaits) {
    auto held = WebRequest::Get(server.Url("/held"));
    auto fetched = WebRequest::Fetch(server.Url("/body"));
    ASSERT_TRUE(fetched->succeeded()) << fetched->error();
    EXPECT_EQ(fetched->text(), body);
    engine.Step(0.016);
    // The frame would have published a finished transfer, so this shows that /held is still
    // waiting after the fetch returned.
    EXPECT_FALSE(held->isDone());
    // Must come before Wait, which would otherwise block on an answer the handler is still holding
    // back.
    releaseHeld = true;
    held->Wait();
    ASSERT_TRUE(held->succeeded()) << held->error();
    EXPECT_EQ(held->text(), "held");
}

}  // namespace

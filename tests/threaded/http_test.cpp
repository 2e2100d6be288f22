/*
 * Runs engine WebRequests against a real loopback HTTP server and against local files, zip entries
 * and bad addresses, and checks body, error kind, progress and the files left on disk. The fixture
 * registers handlers that answer well, stop early, stall, drip or never announce a length, and
 * then starts the server. Most tests create a request, step engine frames until it is done, and
 * read its results. Handlers run while the test thread steps the engine, so the two sides meet
 * through atomic state: the test reports partial progress to release the big body, and the
 * server's release flag ends the waiting handlers.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/content/zip_writer.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/files/scratch_entry.h"
#include "platform/http.h"
#include "support/loopback_server.h"
#include "support/step_until.h"
#include "support/temp_dir.h"

namespace {

using engine::WebRequest;
using test_support::LoopbackServer;
using test_support::PatternBytes;

// MD5 of the five bytes "hello", the body that each successful address in the first test must
// yield.
constexpr const char* kHelloMd5 = "5d41402abc4b2a76b9719d911017c592";

// A loopback port whose accept queue is full, so a new connection is never answered.
class UnansweredPort {
  public:
    // Binds with port 0, so the system picks a free port, and getsockname then reads it back. The
    // expectations here are non-fatal: a failed step is reported and the constructor carries on.
    UnansweredPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Points at address itself, not at a copy. Once getsockname has filled in the chosen port,
        // the filler connects below reach it through this same pointer.
        const auto* generic = reinterpret_cast<sockaddr*>(&address);
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(listener_, generic, length), 0);
        // A backlog of 0 keeps the accept queue as short as the system allows, and nothing here
        // calls accept, so a few connections are enough to fill it.
        EXPECT_EQ(::listen(listener_, 0), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            // Non-blocking, because a connect that finds the queue full would otherwise hold up
            // the constructor. The results are ignored: some fillers take the queue's places and
            // the others stay pending.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, generic, length);
        }
    }
    // The sockets stay open for the object's whole life, since closing them earlier could free the
    // queue. The object must therefore outlive the request that uses its port.
    ~UnansweredPort() {
        for (int filler : fillers_) {
            ::close(filler);
        }
        ::close(listener_);
    }
    // A copy would close the same descriptors a second time, so copying is ruled out.
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    int port_ = 0;
};

// GoogleTest builds a new fixture for each test, so flags and folders start afresh. Requests are
// locals of the test body and end before the engine, server and folder they use.
class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& http = server.server();
        http.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        // Serves big with its length announced, in writes of up to 64 KiB. Tests that don't watch
        // progress set sawPartialProgress first, so that the second half comes without a wait.
        http.Get("/big", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                big.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // The second half waits until the client has shown partial progress (or a
                    // few seconds have passed), so partial progress is always observable.
                    if (offset >= big.size() / 2) {
                        // big has 3145745 bytes, so half is 1572872. With full 64 KiB writes,
                        // offset 1572864 still goes out freely and 1638400 is the first that
                        // waits. The deadline is taken anew at each call of the provider.
                        const auto deadline =
                            std::chrono::steady_clock::now() + std::chrono::seconds(5);
                        while (!sawPartialProgress && std::chrono::steady_clock::now() < deadline) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        }
                    }
                    // The smaller of the two lengths keeps the last write inside big: after 48
                    // writes of 65536 bytes, 17 bytes remain.
                    sink.write(big.data() + offset, std::min<std::size_t>(length, 64 * 1024));
                    return true;
                });
        });
        // Announces 1000 bytes but sends only 100, so the client sees a 200 status followed by a
        // broken transfer. That is why the failure table expects a transport error together with
        // response code 200.
        http.Get("/truncated", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                1000, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0) {
                        return false;  // drops the connection with 900 bytes owed
                    }
                    sink.write(std::string(100, 'x').data(), 100);
                    return true;
                });
        });
        // Sends 3 of 1000 announced bytes and then holds the connection open. The headers and some
        // body have arrived, so only a speed guard, a time-out or an abort on the client's side
        // ends the request early.
        http.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                1000, "text/plain",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write("abc", 3);
                        return true;
                    }
                    // Polls the release flag so that the handler thread can finish. Without this
                    // exit the thread would stay in the loop for good.
                    while (!server.releaseStalls) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                    return false;
                });
        });
        http.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("failed", "text/plain");
        });
        // Leads from HTTP to a file address. The client must refuse to follow it, or a server
        // could make it read local files; the failure table expects the 302 to stay the last
        // status.
        http.Get("/redirect-to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
        // Slow and silent servers, each bounded so that a request that outwaits them ends.
        http.Get("/silent", [this](const httplib::Request&, httplib::Response& response) {
            // Not even a header goes out during these seconds, which covers a server that accepts
            // the connection but sends no answer.
            Sleep(std::chrono::seconds(3));
            response.set_content("late", "text/plain");
        });
        // Registers a route that sends total bytes in pieces of chunk, pausing before each one. No
        // length is announced, so the client can't tell the size beforehand.
        const auto chunked = [this](const char* path, std::size_t chunk, auto pause,
                                    std::size_t total) {
            // Captures by value, because the handler runs after SetUp has returned and its
            // parameters and locals are gone.
            server.server().Get(path, [=, this](const httplib::Request&,
                                                httplib::Response& response) {
                response.set_chunked_content_provider(
                    "application/octet-stream",
                    [=, this, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                        // The count lives in the provider, which is made anew for each request, so
                        // a second request to the same path starts from 0 again. It grows by whole
                        // chunks, and the totals used below are multiples of their chunk.
                        if (sent >= total || server.releaseStalls) {
                            sink.done();
                            return true;
                        }
                        const std::string bytes = PatternBytes(chunk);
                        sent += chunk;
                        Sleep(pause);
                        return sink.write(bytes.data(), bytes.size());
                    });
            });
        };
        // 150 single bytes at 20 ms each take at least 3 seconds, well past the 0.2 second guard
        // that the speed test sets.
        chunked("/drip", 1, std::chrono::milliseconds(20), 150);
        // 30 pieces of 1 KiB at 20 ms each take about 0.6 seconds, so the transfer spans several
        // guard periods of 0.2 seconds and still ends soon.
        chunked("/trickle", 1024, std::chrono::milliseconds(20), 30 * 1024);
        // 16 MiB in 256 pieces without a pause: far over the 1 MiB cap it is tested with, yet
        // finite should the cap not stop it.
        chunked("/endless", 64 * 1024, std::chrono::milliseconds(0), 16 * 1024 * 1024);
        // Comes after the routes are registered, so that the handler table is complete before
        // requests can arrive.
        server.Start();
    }

    // Sleeps in short steps, so a stopping server is never held up.
    template <class Duration>
    void Sleep(Duration duration) {
        // Uses the steady clock, so a change of the system time can't stretch or cut the wait.
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!server.releaseStalls && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Steps frames until the request is done (bounded so a fault fails instead of hanging).
    void StepUntilDone(const WebRequest& request) {
        // A fatal assertion inside a helper returns from the helper only. The calling test goes on
        // and its own expectations run against the unfinished request.
        ASSERT_TRUE(test_support::StepUntil(
            engine, [&] { return request.isDone(); }, 0.016));
    }

    // Declared first and so destroyed last, after the server, the folder and the data that the
    // handlers read.
    engine::Engine engine;
    // What the handlers read outlives the server's threads.
    std::string big = PatternBytes(3 * 1024 * 1024 + 17);
    // Written by the test thread and read by handler threads, hence atomic. Once true it is not
    // set back within a test.
    std::atomic<bool> sawPartialProgress{false};
    LoopbackServer server;
    test_support::TempDir temp;
};

// The same five bytes are read over HTTP, from a file URL, from a plain path and from a zip entry,
// so one set of expectations covers the four sources.
TEST_F(HttpTest, EveryKindOfAddressReadsItsBody) {
    auto file = temp.Write("dir with space/hello.txt", "hello");
    engine::ZipWriter package;
    package.Add("assets/hello.txt", "hello");
    package.Write(temp / "app.apk");

    // The URL form needs its spaces escaped as %20, while the plain path in the list below is
    // given with real spaces. Both must lead to the same file.
    const std::string fileUrl = "file://" + (temp / "dir%20with%20space/hello.txt").string();
    for (const std::string& address :
         {server.Url("/hello"), fileUrl, file.string(),
          "jar:file://" + (temp / "app.apk").string() + "!/assets/hello.txt"}) {
        SCOPED_TRACE(address);
        engine::RequestOptions hashed;
        hashed.computeMd5 = true;
        auto request = WebRequest::Get(address, hashed);
        StepUntilDone(*request);
        EXPECT_TRUE(request->succeeded()) << request->error();
        EXPECT_EQ(request->text(), "hello");
        EXPECT_EQ(request->md5(), kHelloMd5);
        EXPECT_FLOAT_EQ(request->progress(), 1.0f);
        EXPECT_FALSE(request->bodyInFile());
    }
}

TEST_F(HttpTest, FailuresGiveAClearErrorAndNoSuccess) {
    engine::ZipWriter package;
    package.Add("assets/present.txt", "x");
    package.Write(temp / "app.apk");
    // Starts with the signature of a zip entry but has no directory at its end, so opening it as a
    // package has to fail and name the file.
    temp.Write("broken.apk", "PK\x03\x04 this is not a whole zip");
    // Ends in "!/", the mark between package and entry, so a case only appends the entry name.
    const std::string jar = "jar:file://" + (temp / "app.apk").string() + "!/";
    const std::string plain = temp.Write("plain.txt", "plain").string();
    const std::string fifo = (temp / "fifo").string();
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // request must reject it by its type instead of waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // responseCode: the status of the last response; 0 where none came.
    struct Case {
        std::string address;
        engine::RequestErrorKind kind;
        long responseCode;
        std::string errorPart;
    };
    using Kind = engine::RequestErrorKind;
    // Transport covers failures while talking to a server, HttpStatus a complete answer with an
    // error status, and Local what fails before or without a connection. The NUL case with a plain
    // path passes its length of 7, since a C string would end at its first byte.
    const std::vector<Case> cases = {
        {server.Url("/missing"), Kind::HttpStatus, 404, "404 Not Found"},
        {server.Url("/broken"), Kind::HttpStatus, 500, "500 Internal Server Error"},
        {server.Url("/truncated"), Kind::Transport, 200, "transfer closed"},
        {"http://127.0.0.1:1/refused", Kind::Transport, 0, "127.0.0.1"},
        {server.Url("/redirect-to-file"), Kind::Transport, 302, "Protocol"},
        {(temp / "absent.txt").string(), Kind::Local, 0, "absent.txt"},
        {temp.path().string(), Kind::Local, 0, "is a folder"},
        {jar + "assets/absent.txt", Kind::Local, 0, "No entry assets/absent.txt"},
        {jar + "assets/../../etc/passwd", Kind::Local, 0, "Unsafe entry name"},
        {"jar:file://" + (temp / "broken.apk").string() + "!/assets/x", Kind::Local, 0,
         "broken.apk"},
        {"ftp://127.0.0.1/x", Kind::Local, 0, "Unsupported address"},
        // Longer than the transport takes: its refusal fails the request.
        {server.Url("/") + std::string(9'000'000, 'a'), Kind::Local, 0, "Cannot set the address"},
        // A NUL would end the path early and read another file.
        {"file://" + plain + "%00.bytes", Kind::Local, 0, "NUL byte"},
        {plain + std::string("\0.bytes", 7), Kind::Local, 0, "NUL byte"},
        {"jar:file://" + (temp / "app.apk").string() + "%00.x!/assets/present.txt", Kind::Local, 0,
         "NUL byte"},
        // Only regular files: no endless device, no FIFO to wait on.
        {"file:///dev/zero", Kind::Local, 0, "not a regular file"},
        {fifo, Kind::Local, 0, "not a regular file"},
        {"jar:file://" + fifo + "!/assets/present.txt", Kind::Local, 0, "not a regular file"},
    };
    for (const auto& [address, kind, responseCode, errorPart] : cases) {
        // One address is over nine million characters long, so the trace is cut to keep a failure
        // message readable.
        SCOPED_TRACE(address.substr(0, 200));
        auto request = WebRequest::Get(address);
        StepUntilDone(*request);
        EXPECT_FALSE(request->succeeded());
        EXPECT_EQ(request->errorKind(), kind) << engine::RequestErrorKindName(request->errorKind());
        EXPECT_EQ(request->responseCode(), responseCode);
        // Looks for a part only, since the full text can hold temporary paths or wording from the
        // transport library.
        EXPECT_NE(request->error().find(errorPart), std::string::npos) << request->error();
        // A failed request has no body worth keeping. SaveTo must throw and also leave nothing at
        // the target, so that a caller can't take an error page or half a body for the real file.
        EXPECT_THROW(request->SaveTo(temp / "saved"), std::runtime_error);
        EXPECT_FALSE(std::filesystem::exists(temp / "saved"));
    }
}

TEST_F(HttpTest, AStalledServerEndsWithAnErrorWithoutBlockingFrames) {
    engine::RequestOptions options;
    options.stallSeconds = 0.2;
    auto request = WebRequest::Get(server.Url("/stall"), options);
    // Steps by hand instead of through StepUntilDone because the number of frames is itself the
    // evidence: had a step blocked on the transfer, only a few would have passed.
    int frames = 0;
    while (!request->isDone()) {
        engine.Step(0.016);
        ++frames;
    }
    EXPECT_GT(frames, 3);  // the frame went on while the server held the transfer
    EXPECT_EQ(request->errorKind(), engine::RequestErrorKind::Stalled) << request->error();
}

// Checks first that the guards are on by default, then that they act on the amount received per
// period and not just on silence.
TEST_F(HttpTest, SilentAndDrippingServersFailTheMinimumSpeedGuard) {
    const engine::RequestOptions defaults;
    EXPECT_GT(defaults.connectTimeoutSeconds, 0);
    EXPECT_GT(defaults.stallSeconds, 0);
    EXPECT_GT(defaults.stallMinimumBytes, 1u);  // more than "any byte"

    engine::RequestOptions guarded;
    guarded.stallSeconds = 0.2;
    // The guard asks for 1024 bytes in 0.2 seconds. /drip can send about 10 bytes in that time and
    // fails although data keeps coming; /trickle can send about 10 KiB and passes.
    guarded.stallMinimumBytes = 1024;
    struct Case {
        std::string path;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"/silent", false},
        {"/stall", false},
        {"/drip", false},    // a byte every 20 ms
        {"/trickle", true},  // 50 KB/s: slow, yet above the guard
    };
    for (const auto& [path, passes] : cases) {
        // Polled and blocking requests must obey the same guard, so each path is fetched both
        // ways.
        for (bool blocking : {false, true}) {
            SCOPED_TRACE(path + (blocking ? " blocking" : " polled"));
            auto request = blocking ? WebRequest::Fetch(server.Url(path), guarded)
                                    : WebRequest::Get(server.Url(path), guarded);
            StepUntilDone(*request);
            EXPECT_EQ(request->succeeded(), passes) << request->error();
            EXPECT_EQ(request->errorKind(),
                      passes ? engine::RequestErrorKind::None : engine::RequestErrorKind::Stalled)
                << request->error();
        }
    }
}

TEST_F(HttpTest, AnUnansweredConnectionFailsAtItsTimeOut) {
    UnansweredPort port;
    engine::RequestOptions options;
    // The full accept queue keeps the connection from being set up, so this limit applies before
    // any HTTP is spoken.
    options.connectTimeoutSeconds = 0.2;
    options.stallSeconds = 0;  // the time-out alone ends it
    auto request = WebRequest::Get(port.Url(), options);
    StepUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->errorKind(), engine::RequestErrorKind::TimedOut) << request->error();
}

TEST_F(HttpTest, ARequestOverItsWholeTimeOutFailsAsTimedOut) {
    engine::RequestOptions options;
    // Here the connection succeeds and the wait is for the answer, which /silent holds back for 3
    // seconds, fifteen times this limit.
    options.timeoutSeconds = 0.2;
    options.stallSeconds = 0;  // the time-out alone ends it
    auto request = WebRequest::Get(server.Url("/silent"), options);
    StepUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->errorKind(), engine::RequestErrorKind::TimedOut) << request->error();
}

// A huge but finite limit is accepted, while NaN, a negative number and infinity are refused with
// the option's name in the error. Each bad value stands beside a 0 for the other option, so the
// message can only come from the one under test.
TEST_F(HttpTest, OptionsThatCannotBeUsedFailTheRequestClearly) {
    struct Case {
        double timeoutSeconds;
        double stallSeconds;
        std::string errorPart;  // empty: the request succeeds
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {1e300, 0, ""},  // far beyond any clock: no limit in effect
        {nan, 0, "Invalid request option timeoutSeconds"},
        {-1, 0, "Invalid request option timeoutSeconds"},
        {0, std::numeric_limits<double>::infinity(), "Invalid request option stallSeconds"},
    };
    for (const auto& [timeoutSeconds, stallSeconds, errorPart] : cases) {
        SCOPED_TRACE(errorPart);
        engine::RequestOptions options;
        options.timeoutSeconds = timeoutSeconds;
        options.stallSeconds = stallSeconds;
        auto request = WebRequest::Fetch(server.Url("/hello"), options);
        // The accepted case must really fetch the body. This shows that 1e300 did not overflow
        // into a limit that has already passed.
        if (errorPart.empty()) {
            EXPECT_EQ(request->text(), "hello") << request->error();
        } else {
            EXPECT_EQ(request->errorKind(), engine::RequestErrorKind::Local);
            EXPECT_NE(request->error().find(errorPart), std::string::npos) << request->error();
        }
    }
}

// Covers lengths that are announced, unknown until the end, or taken from a local file. The cap is
// inclusive: big.size() as the cap passes for a body of exactly that size.
TEST_F(HttpTest, BodiesOverTheSizeCapFailAndLeaveNoFile) {
    auto local = temp.Write("big.bin", big);
    struct Case {
        std::string address;
        std::uint64_t sizeCap;
        bool passes;
    };
    const std::vector<Case> cases = {
        {server.Url("/endless"), 1 << 20, false},  // chunked: no length announced
        {server.Url("/big"), 1 << 20, false},      // announced
        {server.Url("/big"), big.size(), true},   {local.string(), 1 << 20, false},
        {local.string(), big.size(), true},
    };
    for (const auto& [address, sizeCap, passes] : cases) {
        SCOPED_TRACE(address + " cap " + std::to_string(sizeCap));
        // No progress is watched here, so the second half of /big is released beforehand.
        sawPartialProgress = true;
        engine::RequestOptions options;
        options.sizeCap = sizeCap;
        // Lower than the smallest cap of 1 MiB, so a body can outgrow memory and reach the spill
        // folder before the cap stops it. Otherwise the check for leftover files would prove
        // little.
        options.memoryLimit = 256 * 1024;
        options.temporaryFolder = temp / "spill";
        auto request = WebRequest::Get(address, options);
        StepUntilDone(*request);
        EXPECT_EQ(request->succeeded(), passes) << request->error();
        if (passes) {
            EXPECT_EQ(request->bodySize(), big.size());
        } else {
            EXPECT_EQ(request->errorKind(), engine::RequestErrorKind::TooLarge);
            EXPECT_NE(request->error().find("size cap of " + std::to_string(sizeCap)),
                      std::string::npos)
                << request->error();
            // Even a failed request must not have taken in more than the cap, so an endless body
            // can't fill the disk before it is refused.
            EXPECT_LE(request->bodySize(), sizeCap);
        }
        // A body file belongs to its request and goes with it, so the request must end before the
        // folder can be expected empty, also in the cases that pass.
        request.reset();
        EXPECT_TRUE(std::filesystem::is_empty(temp / "spill"));
    }
}

TEST_F(HttpTest, BodiesSpillUnderTheDataFolderAndAKilledRunsBodiesGoAtTheNextStart) {
    engine::DeviceProfile profile;
    profile.writableDataFolder = (temp / "data").string();
    // Put in place before the request is made, because the request names no temporary folder and
    // must take its place from this profile.
    engine::ScopedDevice device(profile);
    const auto folder = temp / "data" / "RequestBodies";

    // What a killed run leaves: a body nobody holds any more, beside one a live request holds and
    // a file that is no body.
    const auto leftBehind = [&] {
        // The entry's scope ends with the lambda, so only the path is left and no one holds the
        // body by the time the request starts.
        auto entry =
            engine::ScratchEntry::Create(folder, "body-", engine::ScratchEntry::Kind::File);
        EXPECT_EQ(::write(entry.descriptor(), "old", 3), 3);
        return entry.path();
    }();
    // Stays in scope to the end of the test. Being held is what sets it apart from the abandoned
    // body, as both have the same prefix and folder.
    auto live = engine::ScratchEntry::Create(folder, "body-", engine::ScratchEntry::Kind::File);
    // Lacks the "body-" prefix, so the clean-up must pass over it although it lies in the same
    // folder and is held by no one.
    const auto other = temp.Write("data/RequestBodies/kept.part", "partial");

    engine::RequestOptions options;
    options.memoryLimit = 256 * 1024;
    sawPartialProgress = true;
    auto request = WebRequest::Get(server.Url("/big"), options);
    StepUntilDone(*request);
    ASSERT_TRUE(request->succeeded()) << request->error();
    ASSERT_TRUE(request->bodyInFile());
    EXPECT_EQ(request->bodyFile().parent_path(), folder);
    // The test has not called the clean-up itself at this point, so the request's own work must
    // have removed the abandoned body.
    EXPECT_FALSE(std::filesystem::exists(leftBehind));
    EXPECT_TRUE(std::filesystem::exists(live.path()));
    EXPECT_EQ(test_support::ReadFile(other), "partial");

    // Another run starting now leaves the living request's body alone.
    engine::RemoveAbandonedScratch(folder, "body-");
    // Compared inside EXPECT_TRUE so that a failure doesn't print two bodies of 3 MiB each.
    EXPECT_TRUE(request->text() == big) << "the body changed or went";
}

TEST_F(HttpTest, LargeBodiesStreamToAFileWithProgressAndSaveAtomically) {
    auto local = temp.Write("big.bin", big);
    engine::RequestOptions options;
    options.memoryLimit = 256 * 1024;
    options.temporaryFolder = temp / "spill";
    options.computeMd5 = true;

    // Reading the same bytes from disk gives an MD5 to compare the download with, so no digest of
    // big has to be written into the test.
    auto reference = WebRequest::Fetch(local.string(), options);
    ASSERT_TRUE(reference->succeeded()) << reference->error();
    EXPECT_TRUE(reference->bodyInFile());

    auto request = WebRequest::Get(server.Url("/big"), options);
    float last = 0;
    while (!request->isDone()) {
        engine.Step(0.016);
        // Progress may stand still between frames but must not go back.
        EXPECT_GE(request->progress(), last);
        last = request->progress();
        // A value strictly between 0 and 1 proves that a frame saw the transfer under way. Setting
        // the flag then lets the waiting handler send the second half.
        if (last > 0 && last < 1) {
            sawPartialProgress = true;
        }
    }
    EXPECT_TRUE(sawPartialProgress);
    ASSERT_TRUE(request->succeeded()) << request->error();
    EXPECT_TRUE(request->bodyInFile());
    EXPECT_EQ(request->bodySize(), big.size());
    EXPECT_EQ(request->md5(), reference->md5());

    // Keeps its own copy of the path, since the file is expected to be gone from there once SaveTo
    // has run.
    auto spilled = request->bodyFile();
    // An older file already lies at the target, so the save has to replace it and not merely
    // create a new one.
    temp.Write("dest/big.bin", "old");
    request->SaveTo(temp / "dest/big.bin");
    EXPECT_EQ(test_support::ReadFile(temp / "dest/big.bin"), big);
    EXPECT_FALSE(std::filesystem::exists(spilled));
    // Exactly one entry means that the save left no partial or temporary file beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "dest"),
                            std::filesystem::directory_iterator()),
              1);

    // A temporary body that nobody saved goes with its request.
    auto unsaved = reference->bodyFile();
    // The request is kept until here because its MD5 was needed above. Dropping the last use of it
    // must delete the body file.
    reference.reset();
    EXPECT_FALSE(std::filesystem::exists(unsaved));
}

TEST_F(HttpTest, BlockingFetchAndRoutinesAwaitingARequest) {
    auto fetched = WebRequest::Fetch(server.Url("/hello"));
    EXPECT_EQ(fetched->text(), "hello");
    EXPECT_TRUE(fetched->md5().empty());  // hashing is asked for, not paid by default

    // A behaviour whose routine waits for a request without blocking the frame and then notes what
    // it read and when.
    struct Reader : engine::Behaviour {
        std::string url;
        std::string seen;
        std::uint64_t resumedAtFrame = 0;
        engine::Routine Read() {
            auto request = WebRequest::Get(url);
            co_await request;
            // The text is kept in a member, as the request is a local of the routine and ends with
            // it.
            seen = request->text();
            resumedAtFrame = engine::Time::frameCount();
        }
    };
    auto reader = engine::GameObject::Create("reader")->AddComponent<Reader>();
    // Set before the routine starts, because Read takes the address from this member.
    reader->url = server.Url("/hello");
    reader->StartCoroutine(reader->Read());
    // The result is not checked here: if the steps run out, seen is still empty and the next
    // expectation fails.
    test_support::StepUntil(
        engine, [&] { return !reader->seen.empty(); }, 0.016);
    EXPECT_EQ(reader->seen, "hello");
    // The member starts at 0, so a higher value shows that the routine went on after its wait,
    // during a counted frame.
    EXPECT_GT(reader->resumedAtFrame, 0u);
}

TEST_F(HttpTest, AbortEndsTheRequest) {
    // /stall can't complete by itself, so the request is still open when Abort is called.
    auto request = WebRequest::Get(server.Url("/stall"));
    engine.Step(0.016);
    request->Abort();
    // No frame is stepped after Abort, so the request must be done, with its error set, as soon as
    // the call returns.
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->errorKind(), engine::RequestErrorKind::Aborted);
    EXPECT_EQ(request->error(), "Request aborted");
}

}  // namespace

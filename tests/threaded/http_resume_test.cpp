/*
 * Checks how a download is continued from a partial file on disk. Table tests cover the decisions
 * that need no server: parsing a Content-Range value, choosing what to do with an answer, and
 * sizing the cap for a declared size. The others run requests against a loopback server whose
 * handlers each treat the Range header in their own way and record it, while the test steps the
 * engine until the request is done. The recorded ranges, the partial file and its MD5 then show
 * which path was taken. Handlers run on the server's threads, so the fixture's changing state is
 * atomic or kept under a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/http/file_request.h"
#include "platform/http/range_answer.h"
#include "support/loopback_server.h"
#include "support/step_until.h"
#include "support/temp_dir.h"

namespace {

using engine::RangeAnswer;
using engine::RequestErrorKind;
using engine::WebRequest;
using test_support::LoopbackServer;
using test_support::PatternBytes;
using test_support::ReadFile;

TEST(RangeAnswerTest, ContentRangeValuesParseOnlyWhenWhole) {
    struct Case {
        std::string value;
        std::optional<engine::ContentRange> range;
    };
    // The long numbers probe the 64-bit limit. A total of 18446744073709551615 is the largest that
    // fits, and its last byte has the index one below; a total one higher must be turned down
    // instead of wrapping to 0.
    const std::vector<Case> cases = {
        {"bytes 0-9/10", engine::ContentRange{0, 9, 10}},
        {"  BYTES  5-9/10 ", engine::ContentRange{5, 9, 10}},
        {"bytes 5-9/*", engine::ContentRange{5, 9, std::nullopt}},
        {"bytes 18446744073709551614-18446744073709551614/18446744073709551615",
         engine::ContentRange{18446744073709551614u, 18446744073709551614u, 18446744073709551615u}},
        {"", std::nullopt},
        {"bytes */10", std::nullopt},     // the form of a refused range
        {"bytes 9-5/10", std::nullopt},   // last before first
        {"bytes 5-10/10", std::nullopt},  // past the end
        {"bytes 5-9", std::nullopt},
        {"bytes -9/10", std::nullopt},
        {"bytes 5-+9/10", std::nullopt},
        {"items 5-9/10", std::nullopt},
        {"bytes 5-9/18446744073709551616", std::nullopt},  // past 64 bits
    };
    for (const auto& [value, range] : cases) {
        SCOPED_TRACE(value);
        const auto parsed = engine::ParseContentRange(value);
        // Stops the case when only one side has a value, so that parsed is not dereferenced while
        // empty.
        ASSERT_EQ(parsed.has_value(), range.has_value());
        if (range) {
            EXPECT_EQ(parsed->first, range->first);
            EXPECT_EQ(parsed->last, range->last);
            EXPECT_EQ(parsed->total, range->total);
        }
    }
}

TEST(RangeAnswerTest, OnlyTheRestOfTheFileIsAppended) {
    using Range = engine::ContentRange;
    // kept is the number of bytes already on disk, which is also the offset the rest of the file
    // must start from.
    struct Case {
        long status;
        std::optional<Range> range;
        std::uint64_t kept;
        RangeAnswer answer;
    };
    // Appending needs a range that starts at kept and ends at the last byte: with 100 kept,
    // 100-199 of 200 fits, as 199 is 200 - 1. When a range was asked for and the answer is of no
    // use, the whole file can still be fetched. With nothing kept, a 416 or a stray 206 is
    // refused, since a whole-file request is what was just answered.
    const std::vector<Case> cases = {
        {206, Range{100, 199, 200}, 100, RangeAnswer::Append},
        {206, Range{0, 199, 200}, 0, RangeAnswer::Append},
        {206, Range{0, 199, 200}, 100, RangeAnswer::Refetch},             // from the start
        {206, Range{100, 149, 200}, 100, RangeAnswer::Refetch},           // not to the end
        {206, Range{100, 199, std::nullopt}, 100, RangeAnswer::Refetch},  // end unknown
        {206, std::nullopt, 100, RangeAnswer::Refetch},
        {206, Range{100, 199, 200}, 0, RangeAnswer::Refuse},  // a range nobody asked for
        {200, std::nullopt, 100, RangeAnswer::StartOver},
        {200, std::nullopt, 0, RangeAnswer::StartOver},
        {416, std::nullopt, 100, RangeAnswer::Refetch},
        {416, std::nullopt, 0, RangeAnswer::Refuse},
        {302, std::nullopt, 100, RangeAnswer::Redirect},
        {404, std::nullopt, 100, RangeAnswer::Refuse},
        {500, std::nullopt, 0, RangeAnswer::Refuse},
        {204, std::nullopt, 100, RangeAnswer::Refuse},
    };
    for (const auto& [status, range, kept, answer] : cases) {
        SCOPED_TRACE(std::to_string(status) + " kept " + std::to_string(kept));
        EXPECT_EQ(engine::AnswerToRange(status, range, kept), answer);
    }
}

// A file served by handlers that take the Range header themselves, each answering it its own
// way, and that note every Range they were sent.
class HttpResumeTest : public ::testing::Test {
  protected:
    // The handlers are registered before the server starts, so that no request can meet a missing
    // route.
    void SetUp() override {
        auto& http = server.server();
        http.Get("/honours", [this](const httplib::Request& request, httplib::Response& response) {
            const auto start = TakeRange(request);
            // A start equal to the file's size is refused as well: the last valid offset is size -
            // 1. This is what a complete partial file runs into.
            if (start && *start >= file.size()) {
                Refuse(response);
            } else {
                Serve(response, start.value_or(0), start.has_value());
            }
        });
        http.Get("/ignores", [this](const httplib::Request& request, httplib::Response& response) {
            TakeRange(request);
            Serve(response, 0, false);
        });
        http.Get("/refuses", [this](const httplib::Request& request, httplib::Response& response) {
            // Only a request with a range is refused, so the whole-file request that follows gets
            // its 200.
            if (TakeRange(request)) {
                Refuse(response);
            } else {
                Serve(response, 0, false);
            }
        });
        // A 206 of the whole file, whatever range was asked.
        http.Get("/from-start",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     const bool asked = TakeRange(request).has_value();
                     Serve(response, 0, asked);
                 });
        // The asked start, but only ten bytes of what follows.
        http.Get("/short-range",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     const auto start = TakeRange(request);
                     if (!start) {
                         Serve(response, 0, false);
                         return;
                     }
                     response.status = 206;
                     // Both ends of a Content-Range are inclusive, so start to start + 9 is ten
                     // bytes, matching the substr below. The start must lie at least ten bytes
                     // before the end of the file for the header to be true.
                     response.set_header("Content-Range", "bytes " + std::to_string(*start) + "-" +
                                                              std::to_string(*start + 9) + "/" +
                                                              std::to_string(file.size()));
                     response.set_content(file.substr(*start, 10), "application/octet-stream");
                 });
        // A 206 from byte 5 to every request, with a range or without.
        http.Get(
            "/stray-range", [this](const httplib::Request& request, httplib::Response& response) {
                TakeRange(request);
                response.status = 206;
                response.set_header("Content-Range", "bytes 5-" + std::to_string(file.size() - 1) +
                                                         "/" + std::to_string(file.size()));
                response.set_content(file.substr(5), "application/octet-stream");
            });
        http.Get("/broken", [this](const httplib::Request& request, httplib::Response& response) {
            TakeRange(request);
            response.status = 500;
            response.set_content("failed", "text/plain");
        });
        http.Get("/missing", [this](const httplib::Request& request, httplib::Response& response) {
            TakeRange(request);
            response.status = 404;
            response.set_content("no such file", "text/plain");
        });
        // A redirect that names no target.
        http.Get("/nowhere", [this](const httplib::Request& request, httplib::Response& response) {
            TakeRange(request);
            response.status = 302;
            response.set_content("moved, but not saying where", "text/plain");
        });
        http.Get("/moved", [this](const httplib::Request& request, httplib::Response& response) {
            // The range is noted here and once more by /honours, which is why the redirected case
            // expects the same range twice.
            TakeRange(request);
            response.set_redirect("/honours");
        });
        // Honours ranges; the first response stops after cutAfter bytes: it drops the
        // connection, or holds it until the test lets go.
        http.Get("/cut", [this](const httplib::Request& request, httplib::Response& response) {
            const auto start = TakeRange(request);
            // fetch_sub returns the value before the subtraction. With cutsLeft at 1, the first
            // request sees 1 and is cut, the next sees 0 and is served whole. The counter then
            // runs below zero, so a test must set it anew for each round.
            const bool cut = cutsLeft.fetch_sub(1) > 0;
            Serve(response, start.value_or(0), start.has_value(), cut);
        });
        server.Start();
    }

    // Runs before the members are destroyed, so a handler still waiting at the cut can leave its
    // loop before the server goes.
    void TearDown() override { letGo = true; }

    // The start of a "bytes=N-" Range, noted; the server's own range handling is switched off
    // so that each handler answers as it likes.
    std::optional<std::uint64_t> TakeRange(const httplib::Request& request) {
        const std::string value = request.get_header_value("Range");
        {
            std::lock_guard lock(mutex);
            // A request without the header is noted as an empty string, which lets the tests tell
            // a whole-file request from no request at all.
            seenRanges.push_back(value);
        }
        const_cast<httplib::Request&>(request).ranges.clear();
        if (!value.starts_with("bytes=") || !value.ends_with("-")) {
            return std::nullopt;
        }
        // Drops the six characters of "bytes=" and the closing dash, seven in all: "bytes=100-"
        // has ten characters, so three are left, "100".
        return std::stoull(value.substr(6, value.size() - 7));
    }

    void Refuse(httplib::Response& response) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(file.size()));
        response.set_content("range not satisfiable", "text/plain");
    }

    // The file from start on: a 206 with its Content-Range when partial, else a 200.
    void Serve(httplib::Response& response, std::uint64_t start, bool partial, bool cut = false) {
        if (partial) {
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                     std::to_string(file.size() - 1) + "/" +
                                                     std::to_string(file.size()));
        }
        // The length announced is that of the whole remainder even when the response will be cut,
        // so the client can tell that the body ended early.
        response.set_content_provider(
            file.size() - start, "application/octet-stream",
            [this, start, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // The offset counts from the start of this response's body, not from the start of
                // the file.
                if (cut && offset >= cutAfter) {
                    // While holding, the connection stays open with no more bytes coming, so the
                    // transfer can be aborted in the middle. The loop ends once the test sets
                    // letGo or the server releases its stalls.
                    while (holdAtCut && !letGo && !server.releaseStalls) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    // Returning false makes httplib give up the response, which drops the
                    // connection.
                    return false;
                }
                std::size_t most = std::min<std::size_t>(length, 64 * 1024);
                if (cut) {
                    // The last piece is trimmed so that sending stops exactly at cutAfter: with a
                    // cut at 2097157, 32 pieces of 64 KiB are followed by one of 5 bytes. The
                    // check above keeps offset below cutAfter, so the subtraction cannot wrap.
                    most = std::min<std::size_t>(most, cutAfter - offset);
                }
                sink.write(file.data() + start + offset, most);
                return true;
            });
    }

    std::vector<std::string> TakeSeenRanges() {
        std::lock_guard lock(mutex);
        // Taking the list also empties it, so each case sees just the ranges of its own requests.
        return std::exchange(seenRanges, {});
    }

    std::shared_ptr<WebRequest> Run(const std::string& address, engine::RequestOptions options) {
        auto request = WebRequest::Get(address, std::move(options));
        // A timeout is reported with EXPECT, so the request is still returned and the caller's own
        // checks can print its error.
        EXPECT_TRUE(test_support::StepUntil(
            engine, [&] { return request->isDone(); }, 0.016));
        return request;
    }

    // The MD5 of bytes, as a request reading them from a file computes it.
    std::string Md5Of(const std::string& bytes) {
        // The expected digest comes from a plain read of the same bytes, with no partial file
        // involved. It therefore shows whether a resumed request hashed the kept and the new bytes
        // as one file.
        engine::RequestOptions hashed;
        hashed.computeMd5 = true;
        hashed.temporaryFolder = temp / "spill";
        const auto copy = temp.Write("md5-input", bytes);
        const auto read = WebRequest::Fetch(copy.string(), hashed);
        EXPECT_TRUE(read->succeeded()) << read->error();
        return read->md5();
    }

    engine::RequestOptions Into(const std::filesystem::path& partial) {
        engine::RequestOptions options;
        options.partialFile = partial;
        options.computeMd5 = true;
        return options;
    }

    // What the handlers read comes first, so that it outlives the server's threads.
    // Large enough for the kept bytes to be hashed in several reads and the body to be hashed
    // beside the transfer.
    const std::string file = PatternBytes(5 * 1024 * 1024 + 123);
    std::mutex mutex;
    std::vector<std::string> seenRanges;
    // The number of /cut responses still to be stopped early; zero or less means that they are
    // served whole.
    std::atomic<int> cutsLeft{0};
    std::atomic<std::size_t> cutAfter{0};
    std::atomic<bool> holdAtCut{false};
    // Releases a response held at the cut. It must be false again before a round that holds.
    std::atomic<bool> letGo{false};
    engine::Engine engine;
    LoopbackServer server;
    test_support::TempDir temp;
};

TEST_F(HttpResumeTest, APartialFileIsContinuedOrFetchedWholeAsTheServerAnswers) {
    // The prefix is 1048583 bytes long, so a request that resumes it asks for "bytes=1048583-".
    const std::string kept = std::to_string(1024 * 1024 + 7);
    const std::string whole = std::to_string(file.size());
    const std::string prefix = file.substr(0, 1024 * 1024 + 7);
    // The text at the end brings this to 4108 bytes, so the request that continues it asks for
    // "bytes=4108-".
    const std::string garbage = PatternBytes(4096) + "not the file";
    const auto local = temp.Write("source.bin", file);
    struct Case {
        std::string address;
        std::string onDisk;  // the partial file before; nothing when absent
        std::uint64_t keptOption;
        std::vector<std::string> ranges;  // asked for, in order; "" for a whole-file request
        std::uint64_t resumed;
        std::string expected;  // the partial file after
    };
    // The option's default, under which the whole partial file counts as kept.
    const std::uint64_t all = engine::RequestOptions{}.partialKeptBytes;
    const std::vector<Case> cases = {
        {"/honours", prefix, all, {"bytes=" + kept + "-"}, prefix.size(), file},
        {"/honours", "", all, {""}, 0, file},
        // Only the bytes the caller keeps count; the rest of the partial file goes.
        {"/honours", prefix + garbage, prefix.size(), {"bytes=" + kept + "-"}, prefix.size(), file},
        {"/honours", prefix, 0, {""}, 0, file},
        // Kept bytes that are not the file's stay: the digest then shows the file is wrong.
        {"/honours",
         garbage,
         all,
         {"bytes=" + std::to_string(garbage.size()) + "-"},
         garbage.size(),
         garbage + file.substr(garbage.size())},
        {"/ignores", prefix, all, {"bytes=" + kept + "-"}, 0, file},
        {"/refuses", prefix, all, {"bytes=" + kept + "-", ""}, 0, file},
        {"/from-start", prefix, all, {"bytes=" + kept + "-", ""}, 0, file},
        {"/short-range", prefix, all, {"bytes=" + kept + "-", ""}, 0, file},
        // A whole partial file that was never moved into place: the range is past the end.
        {"/honours", file, all, {"bytes=" + whole + "-", ""}, 0, file},
        {"/honours",
         file + garbage,
         all,
         {"bytes=" + std::to_string(file.size() + garbage.size()) + "-", ""},
         0,
         file},
        {"/moved",
         prefix,
         all,
         {"bytes=" + kept + "-", "bytes=" + kept + "-"},
         prefix.size(),
         file},
        // A local file is read whole into the partial file.
        {local.string(), prefix, all, {}, 0, file},
    };
    const auto partial = temp / "parts/sub/file.part";
    for (const auto& [address, onDisk, keptOption, ranges, resumed, expected] : cases) {
        SCOPED_TRACE(address + " with " + std::to_string(onDisk.size()) + " bytes on disk");
        // Removing the folder along with the file means that a case with nothing on disk also
        // needs the request to create parts/sub.
        std::filesystem::remove_all(temp / "parts");
        if (!onDisk.empty()) {
            temp.Write("parts/sub/file.part", onDisk);
        }
        auto options = Into(partial);
        options.partialKeptBytes = keptOption;
        // The local source has an absolute path inside the temporary folder and is passed on as it
        // is; the other addresses are routes of the server.
        const std::string url =
            address.starts_with(temp.path().string()) ? address : server.Url(address);
        auto request = Run(url, options);
        ASSERT_TRUE(request->succeeded()) << request->error();
        EXPECT_EQ(TakeSeenRanges(), ranges);
        EXPECT_EQ(request->resumedBytes(), resumed);
        // The body size covers the kept bytes as well as the new ones, so a resumed request
        // reports the length of the full file.
        EXPECT_EQ(request->bodySize(), expected.size());
        EXPECT_EQ(request->md5(), Md5Of(expected));
        EXPECT_TRUE(request->bodyInFile());
        EXPECT_EQ(request->bodyFile(), partial);
        EXPECT_TRUE(ReadFile(partial) == expected) << "the partial file is not as expected";

        // The request's end leaves the partial file; saving moves it.
        request->SaveTo(temp / "stored/file.bin");
        EXPECT_FALSE(std::filesystem::exists(partial));
        EXPECT_TRUE(ReadFile(temp / "stored/file.bin") == expected);
    }
}

TEST_F(HttpResumeTest, ATransferThatStopsMidBodyIsResumedWhereItStopped) {
    struct Case {
        std::string how;
        bool hold;  // held open and aborted, instead of dropped
        RequestErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"dropped", false, RequestErrorKind::Transport},
        {"aborted", true, RequestErrorKind::Aborted},
    };
    const auto partial = temp / "file.part";
    for (const auto& [how, hold, kind] : cases) {
        SCOPED_TRACE(how);
        std::filesystem::remove(partial);
        // The cut comes at byte 2097157 of 5243003, well inside the body.
        cutAfter = 2 * 1024 * 1024 + 5;
        cutsLeft = 1;
        holdAtCut = hold;
        letGo = false;

        auto first = WebRequest::Get(server.Url("/cut"), Into(partial));
        // A dropped transfer ends by itself. A held one does not, so the wait also stops once the
        // bytes before the cut have arrived.
        ASSERT_TRUE(test_support::StepUntil(
            engine, [&] { return first->isDone() || first->bodySize() >= cutAfter; }, 0.016));
        if (hold) {
            // The abort comes before the handler is let go. In the other order the connection
            // could drop first and the request end with Transport instead of Aborted.
            first->Abort();
            letGo = true;
        }
        ASSERT_TRUE(test_support::StepUntil(
            engine, [&] { return first->isDone(); }, 0.016));
        EXPECT_EQ(first->errorKind(), kind) << first->error();
        // The request is released before the file is read, so the bytes compared are those it
        // leaves behind.
        first.reset();
        const std::string stopped = ReadFile(partial);
        // The exact length is left open, since it may depend on how much had been written when the
        // transfer stopped. The range expected below is built from the size actually found.
        ASSERT_GT(stopped.size(), 0u);
        ASSERT_LT(stopped.size(), file.size());
        EXPECT_TRUE(stopped == file.substr(0, stopped.size()))
            << "the kept bytes are not the file's";

        // The one cut is used up, so the same route now serves the rest in full.
        auto second = Run(server.Url("/cut"), Into(partial));
        ASSERT_TRUE(second->succeeded()) << second->error();
        EXPECT_EQ(TakeSeenRanges(),
                  (std::vector<std::string>{"", "bytes=" + std::to_string(stopped.size()) + "-"}));
        EXPECT_EQ(second->resumedBytes(), stopped.size());
        EXPECT_EQ(second->md5(), Md5Of(file));
        EXPECT_TRUE(ReadFile(partial) == file);
    }
}

TEST_F(HttpResumeTest, AnswersThatCarryNoFileLeaveThePartialFileAsItWas) {
    const std::string prefix = file.substr(0, 300 * 1024);
    struct Case {
        std::string path;
        std::string onDisk;
        std::uint64_t sizeCap;
        RequestErrorKind kind;
        long responseCode;
    };
    const std::uint64_t noCap = engine::RequestOptions{}.sizeCap;
    // The cap is held against the whole file, not just the bytes still to come. In the resumed
    // case 307200 bytes are kept and 4935803 remain, which is under the cap of 5243002, yet the
    // request must fail because the file has 5243003.
    const std::vector<Case> cases = {
        {"/broken", prefix, noCap, RequestErrorKind::HttpStatus, 500},
        {"/missing", prefix, noCap, RequestErrorKind::HttpStatus, 404},
        {"/nowhere", prefix, noCap, RequestErrorKind::HttpStatus, 302},
        // Asked for the whole file, it sends a part.
        {"/stray-range", "", noCap, RequestErrorKind::HttpStatus, 206},
        // The file the answer announces is larger than the cap, resumed or whole.
        {"/honours", prefix, file.size() - 1, RequestErrorKind::TooLarge, 206},
        {"/ignores", prefix, file.size() - 1, RequestErrorKind::TooLarge, 200},
    };
    const auto partial = temp / "file.part";
    for (const auto& [path, onDisk, sizeCap, kind, responseCode] : cases) {
        SCOPED_TRACE(path);
        // Written afresh for each case. An empty text leaves an empty file, which has nothing to
        // resume, so /stray-range is asked for the whole file.
        temp.Write("file.part", onDisk);
        auto options = Into(partial);
        options.sizeCap = sizeCap;
        auto request = Run(server.Url(path), options);
        EXPECT_FALSE(request->succeeded());
        EXPECT_EQ(request->errorKind(), kind) << request->error();
        EXPECT_EQ(request->responseCode(), responseCode);
        EXPECT_TRUE(request->md5().empty());  // no digest of a file that did not come
        // A failed request has no file to hand over, so saving must throw, and the check after the
        // release confirms that nothing was created at the target.
        EXPECT_THROW(request->SaveTo(temp / "stored"), std::runtime_error);
        request.reset();
        EXPECT_TRUE(ReadFile(partial) == onDisk) << "the partial file changed";
        EXPECT_FALSE(std::filesystem::exists(temp / "stored"));
    }
}

TEST_F(HttpResumeTest, APartialFileThatCannotBeOpenedFailsBeforeAnyRequest) {
    // Writing folder/inside makes "folder" a directory, while "plain" is a regular file and so
    // cannot hold anything below it.
    temp.Write("folder/inside", "x");
    temp.Write("plain", "x");
    const std::vector<std::filesystem::path> partials = {
        temp / "folder",       // not a regular file
        temp / "plain/below",  // its folder cannot be made
    };
    for (const auto& partial : partials) {
        SCOPED_TRACE(partial.string());
        auto request = Run(server.Url("/honours"), Into(partial));
        EXPECT_EQ(request->errorKind(), RequestErrorKind::Local) << request->error();
        EXPECT_NE(request->error().find(partial.string()), std::string::npos) << request->error();
        // No range noted, not even an empty one, means that the server was never asked.
        EXPECT_TRUE(TakeSeenRanges().empty());
    }
}

TEST(FileRequestTest, TheSizeCapLeavesRoomAboveTheDeclaredSize) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t declared;
        std::uint64_t cap;
    };
    // The caps are the declared size plus an eighth of it plus 64 KiB: 1024 gives 1024 + 128 +
    // 65536, and for 1 the eighth rounds down to 0. Near the top of the 64-bit range the result
    // stays at the maximum, and a declared size of 0 falls back to the default cap.
    const std::vector<Case> cases = {
        {0, engine::RequestOptions{}.sizeCap},  // nothing declared
        {1, 1 + 64 * 1024},
        {1024, 1024 + 128 + 64 * 1024},
        {8 << 20, (9 << 20) + 64 * 1024},
        {most - 10, most},  // never wraps
        {most, most},
    };
    for (const auto& [declared, cap] : cases) {
        EXPECT_EQ(engine::FileSizeCap(declared), cap) << declared;
    }
}

TEST_F(HttpResumeTest, AFileRequestContinuesHashesAndHoldsItsDeclaredSize) {
    // Rounds the size up to a whole kilobyte: 5243003 becomes 5121 * 1024 = 5243904. One kilobyte
    // less is 5242880, which is 123 bytes short of the file.
    const std::uint64_t roundedUp = (file.size() + 1023) / 1024 * 1024;
    struct Case {
        std::uint64_t declared;
        bool passes;
    };
    // By the sums of the test above, declaring 5242880 allows 5963776 bytes, so the file passes.
    // Declaring a megabyte too little, 4194427, allows 4784266, which the file exceeds.
    const std::vector<Case> cases = {
        {file.size(), true},
        {roundedUp, true},
        {roundedUp - 1024, true},  // a kilobyte count rounded down
        {0, true},
        {file.size() - 1024 * 1024, false},  // the file is a megabyte more than declared
    };
    const auto partial = temp / "file.part";
    const std::string prefix = file.substr(0, 1024 * 1024);
    for (const auto& [declared, passes] : cases) {
        SCOPED_TRACE(declared);
        temp.Write("file.part", prefix);
        // No options are passed, so resuming, hashing and the cap checked below all come from
        // RequestFile itself.
        auto request = engine::RequestFile(server.Url("/honours"), partial, declared);
        ASSERT_TRUE(test_support::StepUntil(
            engine, [&] { return request->isDone(); }, 0.016));
        if (passes) {
            ASSERT_TRUE(request->succeeded()) << request->error();
            EXPECT_EQ(request->resumedBytes(), prefix.size());
            EXPECT_EQ(request->md5(), Md5Of(file));
            EXPECT_TRUE(ReadFile(partial) == file);
        } else {
            EXPECT_EQ(request->errorKind(), RequestErrorKind::TooLarge) << request->error();
            // The refusal must leave the kept bytes alone, neither extended nor cleared.
            EXPECT_TRUE(ReadFile(partial) == prefix);
        }
    }
}

}  // namespace

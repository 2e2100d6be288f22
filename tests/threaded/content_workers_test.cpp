#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/content.h"
#include "platform/content/content_workers.h"
#include "platform/content/mapped_zip.h"
#include "platform/content/zip_writer.h"
#include "platform/engine.h"
#include "support/temp_dir.h"

namespace {

using engine::AssetBundle;
using engine::ContentError;
using test_support::ReadFile;

class ContentWorkersTest : public ::testing::Test {
  protected:
    engine::Engine engine;
    test_support::TempDir temp;
};

// A bundle of "bytes" assets named 'a' to last, each an entry of size bytes of its letter; the
// entry of the letter deflated is deflated.
void WriteLetterBundle(const std::filesystem::path& path, char last, std::size_t size,
                       char deflated) {
    engine::ZipWriter writer;
    std::string manifest = R"({"assets": [)";
    for (char blob = 'a'; blob <= last; ++blob) {
        const std::string entry = std::string(1, blob) + ".bin";
        manifest += std::string(blob == 'a' ? "" : ",") + R"({"name": ")" + blob +
                    R"(", "type": "bytes", "entry": ")" + entry + "\"}";
        writer.Add(entry, std::string(size, blob), blob == deflated);
    }
    writer.Add("manifest.json", manifest + "]}");
    writer.Write(path);
}

// Bundles this large are checked and inflated on worker threads; the first bad asset in manifest
// order still names the failure.
TEST_F(ContentWorkersTest, LargeBundlesLoadWholeAndFailAtTheirFirstBadAsset) {
    WriteLetterBundle(temp / "large.bytes", 'e', 1 << 20, 'c');

    auto bundle = AssetBundle::LoadFromFile(temp / "large.bytes");
    for (char blob = 'a'; blob <= 'e'; ++blob) {
        auto asset = bundle->LoadAsset<engine::TextAsset>(std::string(1, blob));
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->text(), std::string(1 << 20, blob));
    }
    bundle.reset();

    std::string bytes = ReadFile(temp / "large.bytes");
    for (const char* run : {"dddd", "bbbb"}) {
        bytes[bytes.find(run) + 10] = 'x';
    }
    try {
        AssetBundle::LoadFromMemory(bytes, "damaged");
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& error) {
        EXPECT_NE(std::string(error.what()).find("Damaged entry b.bin"), std::string::npos)
            << error.what();
    }
}

// A large file is indexed while its slices are read on the workers: damage found by either
// still fails the whole load with the error a small file gives.
TEST_F(ContentWorkersTest, LargeFilesDamagedInTheirEntriesOrDirectoryFailWhole) {
    WriteLetterBundle(temp / "whole.bytes", 'f', (1 << 20) + 977, 0);
    const std::string whole = ReadFile(temp / "whole.bytes");
    ASSERT_TRUE(AssetBundle::LoadFromFile(temp / "whole.bytes"));

    const std::size_t lastDirectoryEntry = whole.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(lastDirectoryEntry, std::string::npos);
    struct Case {
        const char* what;
        std::size_t at;
        const char* error;
    };
    const Case cases[] = {
        {"a byte of the first entry", whole.find("aaaa") + 5, "Damaged entry a.bin"},
        // Past the first slice and across a slice boundary.
        {"a byte of a middle entry", whole.find("dddd") + 300000, "Damaged entry d.bin"},
        {"the last entry's last byte", whole.rfind("ffff") + 3, "Damaged entry f.bin"},
        {"a directory entry's signature", lastDirectoryEntry, "damaged central directory"},
    };
    for (const Case& damage : cases) {
        SCOPED_TRACE(damage.what);
        std::string bytes = whole;
        bytes[damage.at] ^= 0x20;
        const auto path = temp.Write("damaged.bytes", bytes);
        try {
            AssetBundle::LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& error) {
            EXPECT_NE(std::string(error.what()).find(damage.error), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace

namespace {

// Callers on several threads share the workers; the one who drops the last hold on them, here a
// caller and not their maker, stops and joins them.
TEST(ContentWorkersPoolTest, EveryPartRunsOnceForEachCallerAndTheLastHolderStopsTheWorkers) {
    auto workers = std::make_shared<engine::ContentWorkers>();
    const std::weak_ptr<engine::ContentWorkers> watched = workers;
    constexpr std::size_t kParts = 64;
    std::atomic<int> wrong{0};
    std::vector<std::jthread> callers;
    for (int caller = 0; caller < 4; ++caller) {
        callers.emplace_back([held = workers, &wrong]() mutable {
            for (int round = 0; round < 50; ++round) {
                std::array<std::atomic<int>, kParts> runs{};
                held->Run(kParts, 4, [&](std::size_t part) { runs[part].fetch_add(1); });
                for (const auto& ran : runs) {
                    wrong += ran.load() == 1 ? 0 : 1;
                }
            }
            held.reset();
        });
    }
    workers.reset();
    callers.clear();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(watched.expired());
}

// Containers opened on several threads at once through the same workers each get their own
// bytes whole, checked; the workers' maker lets go of them while the loads run, and the last
// container to go stops and joins them.
TEST_F(ContentWorkersTest, ContainersLoadWholeOnSeveralThreadsWhileTheirWorkersAreLetGo) {
    engine::ZipWriter writer;
    std::vector<std::string> names;
    for (char blob = 'a'; blob <= 'f'; ++blob) {
        names.push_back(std::string(1, blob) + ".bin");
        writer.Add(names.back(), std::string((1 << 20) + blob, blob), blob == 'b');
    }
    writer.Write(temp / "many.bytes");
    auto workers = std::make_shared<engine::ContentWorkers>();
    const std::weak_ptr<engine::ContentWorkers> watched = workers;
    std::atomic<int> wrong{0};
    std::atomic<int> started{0};
    {
        std::vector<std::jthread> readers;
        for (int reader = 0; reader < 4; ++reader) {
            readers.emplace_back([&, held = workers]() mutable {
                for (int round = 0; round < 5; ++round) {
                    const auto zip = round % 2 == 0
                                         ? engine::MappedZip::Open(temp / "many.bytes", held)
                                         : engine::MappedZip::FromMemory(
                                               ReadFile(temp / "many.bytes"), "many", held);
                    started.fetch_add(1);
                    const auto taken = zip.ReadEach(names);
                    for (std::size_t i = 0; i < names.size(); ++i) {
                        const char blob = names[i][0];
                        wrong += !taken[i].error &&
                                         taken[i].bytes.bytes == std::string((1 << 20) + blob, blob)
                                     ? 0
                                     : 1;
                    }
                }
                held.reset();
            });
        }
        while (started.load() == 0) {
            std::this_thread::yield();
        }
        workers.reset();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(watched.expired());
}

}  // namespace

// Bundles and packages as a hostile server could shape them: sizes their bytes cannot back,
// entry names given twice, files that change under a loaded bundle, and files that are not files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/content.h"
#include "platform/engine.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::AssetBundle;
using engine::ContentError;
using engine::MappedZip;
using test_support::ReadFile;

// Overwrites four bytes with the lowest first, the order zip fields use: 0x01020304 becomes 04 03
// 02 01. The bytes must already exist, as indexing does not extend the string.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
}

// The same with the highest byte first, the order PNG uses.
void Put32BigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts from all ones and is inverted
// at the end.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        // Without the cast a negative char would be sign-extended and disturb the upper 24 bits.
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in exactly when a one is shifted out.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Makes the central directory claim that entry is deflated to size bytes; its stored bytes stay.
void ClaimDeflated(std::string& zip, const std::string& entry, std::uint64_t size) {
    // The signature that opens each record of a zip's central directory.
    const std::string record = std::string("PK\1\2");
    for (std::size_t at = zip.find(record); at != std::string::npos;
         at = zip.find(record, at + 4)) {
        // The name follows the 46 fixed bytes of its record. Only the length of entry is compared,
        // so a longer name that begins with it would match as well.
        if (zip.compare(at + 46, entry.size(), entry) == 0) {
            // Offset 10 holds the method, where 8 means deflate, and offset 24 the uncompressed
            // size. That field has 32 bits, so size must stay below 4 GiB.
            zip[at + 10] = 8;
            zip[at + 11] = 0;
            Put32(zip, at + 24, static_cast<std::uint32_t>(size));
            return;
        }
    }
    ADD_FAILURE() << "no entry " << entry;
}

// A PNG whose header declares width x height, with the data of a tiny picture.
std::string PngDeclaring(std::uint32_t width, std::uint32_t height) {
    std::string png = ReadFile(test_support::ContentSource() / "sprites/common.png");
    Put32BigEndian(png, 16, width);  // IHDR: length, type, then width and height
    Put32BigEndian(png, 20, height);
    // The header's checksum covers its type and data, 4 + 13 bytes from offset 12, and is stored
    // right after them at 29. It is worked out anew so that the picture is not refused for a wrong
    // checksum instead of its size.
    Put32BigEndian(png, 29, Crc32(std::string_view(png).substr(12, 17)));
    return png;
}

std::string Manifest(const std::vector<std::pair<std::string, std::string>>& assets,
                     const std::string& type) {
    // Made an array explicitly, so that no assets give an empty list and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, entry] : assets) {
        list.push_back({{"name", name}, {"type", type}, {"entry", entry}});
    }
    return nlohmann::json{{"assets", list}}.dump();
}

std::string Zip(const std::map<std::string, std::string>& entries, bool compress = false) {
    engine::ZipWriter writer;
    for (const auto& [name, bytes] : entries) {
        // The manifest is stored uncompressed even when compression is asked for. The map gives
        // each name once, so a zip with a repeated name has to be made by altering the finished
        // bytes.
        writer.Add(name, bytes, compress && name != "manifest.json");
    }
    test_support::TempDir temp;
    writer.Write(temp / "z.zip");
    return ReadFile(temp / "z.zip");
}

// n assets, each naming the same entry.
std::vector<std::pair<std::string, std::string>> Uses(std::uint64_t n, const std::string& entry) {
    std::vector<std::pair<std::string, std::string>> uses;
    for (std::uint64_t i = 0; i < n; ++i) {
        // Gives use0, use1 and so on, so the asset names differ while the entry stays the same.
        uses.emplace_back("use" + std::to_string(i), entry);
    }
    return uses;
}

// GoogleTest builds a new fixture for each test, so no test shares its engine or its folder with
// another.
class HostileBundleTest : public ::testing::Test {
  protected:
    engine::Engine engine;
    test_support::TempDir temp;
};

// Each case is refused from what the container declares, before its data is inflated or decoded.
TEST_F(HostileBundleTest, DeclaredSizesAreCheckedAgainstLimitsAndTheirBytes) {
    // The fewest deflated bytes that may claim to inflate to size.
    auto backing = [](std::uint64_t size) { return std::string(size / 1032 + 1, 'x'); };
    // Stores data as it is and then alters the directory to claim size. With backing as the data
    // the claim stays just within deflate's ratio: 2064 bytes are claimed over 2064 / 1032 + 1 =
    // 3. Such a case is then refused for the limit it is about and not for having too little data.
    auto claiming = [&](std::uint64_t size, std::uint64_t uses, std::string data) {
        std::string zip = Zip({{"manifest.json", Manifest(Uses(uses, "big.bin"), "bytes")},
                               {"big.bin", std::move(data)}});
        ClaimDeflated(zip, "big.bin", size);
        return zip;
    };
    auto atlas = [](std::string png) {
        return Zip({{"manifest.json", Manifest({{"a", "a.png"}}, "atlas")}, {"a.png", png}});
    };
    struct Case {
        std::string what;
        std::string bundle;
        std::string errorPart;
    };
    const std::uint64_t entryLimit = MappedZip::kMostEntryBytes;
    // Where a total must be passed, the number of uses is the limit divided by one use, plus one,
    // which goes over whether or not the division is exact. One use of the picture is 8192 x 4096
    // pixels of 4 bytes, or 134217728 bytes. No single use breaks a limit in these cases, so the
    // sum over the assets has to be what is checked.
    const std::vector<Case> cases = {
        {"entry over the limit", claiming(entryLimit + 1, 1, backing(entryLimit + 1)),
         "an entry may hold"},
        {"entry larger than its data inflates to", claiming(entryLimit, 1, "tiny"),
         "than its data can inflate to"},
        {"one big entry named until the total is over the limit",
         claiming(entryLimit, MappedZip::kMostTotalBytes / entryLimit + 1, backing(entryLimit)),
         "a bundle may hold"},
        {"one big picture named until the total is over the limit",
         Zip({{"manifest.json",
               Manifest(
                   Uses(MappedZip::kMostTotalBytes / (std::uint64_t{8192} * 4096 * 4) + 1, "a.png"),
                   "atlas")},
              // Bytes enough for the picture by deflate's ratio, after the PNG's end.
              {"a.png", PngDeclaring(8192, 4096) + std::string(8192, '\0')}}),
         "a bundle may hold"},
        {"atlas side over the limit", atlas(PngDeclaring(engine::SpriteAtlas::kMostSide + 1, 1)),
         "more than an atlas may hold"},
        {"atlas pixels over the limit", atlas(PngDeclaring(16000, 16000)),
         "more than an atlas may hold"},
        {"atlas larger than its data can fill", atlas(PngDeclaring(4096, 4096)),
         "its data can fill"},
    };
    for (const auto& [what, bundle, errorPart] : cases) {
        SCOPED_TRACE(what);
        try {
            AssetBundle::LoadFromMemory(bundle, "hostile");
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& error) {
            // The reason is checked too, since a bundle refused for something else would prove
            // nothing about this limit.
            EXPECT_NE(std::string(error.what()).find(errorPart), std::string::npos) << error.what();
        }
    }
}

TEST_F(HostileBundleTest, AnEntryNamedByManyAssetsIsInflatedOnce) {
    const std::string blob(1 << 16, 'b');
    auto bundle = AssetBundle::LoadFromMemory(
        Zip({{"manifest.json", Manifest(Uses(6, "blob.bin"), "bytes")}, {"blob.bin", blob}}, true),
        "shared");
    // Equal text would not show that the entry was inflated once; the same address does, as all
    // the assets then share one buffer.
    const char* first = bundle->LoadAsset<engine::TextAsset>("use0")->text().data();
    for (const std::string& name : bundle->GetAllAssetNames()) {
        auto asset = bundle->LoadAsset<engine::TextAsset>(name);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->text(), blob);
        EXPECT_EQ(asset->text().data(), first) << name;
    }
}

TEST_F(HostileBundleTest, EntryNamesGivenTwiceAreRefusedByBundlesAndPackages) {
    std::string zip = Zip({{"manifest.json", Manifest({{"a", "a.txt"}}, "text")},
                           {"a.txt", "first"},
                           {"b.txt", "second"}});
    // The name stands in the entry's local header and again in the central directory, and both are
    // changed. The new name has the same length, so the offsets stay right. The search can resume
    // at the same place because the text there no longer matches.
    for (std::size_t at = zip.find("b.txt"); at != std::string::npos; at = zip.find("b.txt", at)) {
        zip[at] = 'a';
    }
    const fs::path file = temp.Write("twice.bytes", zip);
    auto refused = [](const std::function<void()>& open) {
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const ContentError& error) {
            return std::string(error.what());
        }
        // Reached when open did not throw. The empty string then fails the caller's comparison as
        // well.
        return std::string();
    };
    EXPECT_NE(refused([&] { AssetBundle::LoadFromFile(file); }).find("a.txt is given twice"),
              std::string::npos);
    EXPECT_NE(refused([&] { AssetBundle::LoadFromMemory(zip, "twice"); }).find("given twice"),
              std::string::npos);
    // For plain archives it is enough that they are refused with a ContentError; the wording is
    // left open.
    EXPECT_NE(refused([&] { engine::ZipArchive archive(file); }), "");
    EXPECT_NE(refused([&] { engine::ZipArchive archive(zip, "twice"); }), "");
}

// Whatever happens to the file, a loaded bundle keeps what was checked when it loaded.
TEST_F(HostileBundleTest, ALoadedBundleDoesNotChangeWithItsFile) {
    // Large enough to be read in several parts, each part's bytes unlike the others'.
    std::string text(9 << 20, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The second term shifts the letters every 4093 bytes, so a part read twice or put in the
        // wrong place would show. At 4093 the sum is 28651 + 1, which gives 'a' again where the
        // first term alone would give 'z'.
        text[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    }
    const std::string zip =
        Zip({{"manifest.json", Manifest({{"notes", "notes.txt"}}, "text")}, {"notes.txt", text}});
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> change;
    };
    // Each change would show in a bundle that went back to its file, and reading a memory-mapped
    // file past its new end would even stop the process.
    const std::vector<Case> cases = {
        {"cut short", [](const fs::path& file) { fs::resize_file(file, 100); }},
        {"rewritten in place",
         [&](const fs::path& file) {
             // Opening for both input and output keeps the existing file and its length, so its
             // bytes are replaced under the same name and not in a new file.
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out << std::string(zip.size(), 'z');
         }},
        {"removed", [](const fs::path& file) { fs::remove(file); }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        // Written again for each case, as the change before has spoilt or removed it.
        const fs::path file = temp.Write("notes.bytes", zip);
        auto bundle = AssetBundle::LoadFromFile(file);
        // Comes after loading but before the first asset is asked for, so nothing of the text has
        // been handed out yet.
        change(file);
        auto notes = bundle->LoadAsset<engine::TextAsset>("notes");
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->text(), text);
    }
}

TEST_F(HostileBundleTest, OnlyRegularFilesAreOpened) {
    const fs::path fifo = temp / "fifo.bytes";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so code that
    // opened it plainly would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(temp / "folder.bytes");
    const std::string bundle =
        ReadFile(test_support::ServerFile(test_support::BuildFixtureContent(temp / "built"),
                                          "DownLoad/AssetBundles/Panel/loginpanel.bytes"));
    // A valid bundle, opened at the end to show that the refusals come from the kind of file or
    // path and not from the content.
    const fs::path good = temp.Write("good.bytes", bundle);
    struct Case {
        std::string what;
        fs::path file;
        std::string errorPart;
    };
    // /dev/zero never ends, so reading it to its end would not finish. The last path has a NUL
    // after the good file's name: system calls stop at the NUL and would open good.bytes, so the
    // path has to be refused as a whole.
    const std::vector<Case> cases = {
        {"FIFO", fifo, "not a regular file"},
        {"folder", temp / "folder.bytes", "is a folder"},
        {"device", "/dev/zero", "not a regular file"},
        {"NUL in the path", good.string() + std::string(1, '\0') + "x", "NUL"},
    };
    for (const auto& [what, file, errorPart] : cases) {
        SCOPED_TRACE(what);
        // Bundles and plain archives both have to refuse the file, and for the same reason.
        for (const auto& open :
             std::vector<std::function<void()>>{[&] { AssetBundle::LoadFromFile(file); },
                                                [&] { engine::ZipArchive archive(file); }}) {
            try {
                open();
                ADD_FAILURE() << "opened";
            } catch (const ContentError& error) {
                EXPECT_NE(std::string(error.what()).find(errorPart), std::string::npos)
                    << error.what();
            }
        }
    }
    EXPECT_TRUE(AssetBundle::LoadFromFile(good));

    // A (sparse) file larger than a bundle may inflate to is refused before it is read.
    const fs::path huge = temp.Write("huge.bytes", "");
    // Gives the file its length without writing any data, so the test needs hardly any disk space.
    fs::resize_file(huge, MappedZip::kMostTotalBytes + 1);
    try {
        AssetBundle::LoadFromFile(huge);
        ADD_FAILURE() << "opened";
    } catch (const ContentError& error) {
        // The wording differs from the one for a bundle's total, which shows that the size of the
        // file itself was refused.
        EXPECT_NE(std::string(error.what()).find("a file may hold"), std::string::npos)
            << error.what();
    }
}

}  // namespace

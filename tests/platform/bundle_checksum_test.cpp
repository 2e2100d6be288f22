// Entry checksums are taken in slices, cut across entries by bytes, as a bundle file is read, and
// joined per entry: a damaged byte anywhere in a large entry still fails the bundle, whether the
// bundle is read from a file or from memory, and whether or not an entry's local header repeats
// the directory's extra field.

#include <gtest/gtest.h>

#include <string>

#include "platform/content.h"
#include "platform/content/zip_writer.h"
#include "platform/engine.h"
#include "support/temp_dir.h"

namespace {

using engine::AssetBundle;
using engine::ContentError;
using test_support::ReadFile;

constexpr std::size_t kBigSize = (std::size_t{3} << 20) + 12345;

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
}

// Bytes that differ at every offset that matters, so that a slice checked twice or skipped
// shows.
std::string Varied(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Gives the local header of the entry whose data starts at data an extra field of extra bytes
// that the directory does not list, moving everything after it.
void AddLocalExtra(std::string& zip, std::size_t data, std::size_t extra) {
    const std::size_t end = zip.rfind(std::string("PK\5\6"));
    const std::uint32_t directory = Get32(zip, end + 16);
    std::size_t header = zip.rfind(std::string("PK\3\4"), data);
    ASSERT_NE(header, std::string::npos);
    for (std::size_t at = directory; at < end;) {
        const std::uint32_t offset = Get32(zip, at + 42);
        if (offset > header) {
            Put32(zip, at + 42, offset + static_cast<std::uint32_t>(extra));
        }
        at += 46 + static_cast<std::uint8_t>(zip[at + 28]) +
              static_cast<std::uint8_t>(zip[at + 30]) + static_cast<std::uint8_t>(zip[at + 32]);
    }
    Put32(zip, end + 16, directory + static_cast<std::uint32_t>(extra));
    zip[header + 28] = static_cast<char>(extra);
    zip.insert(data, std::string(extra, '\0'));
}

struct DamageCase {
    const char* what;
    std::size_t localExtra;  // extra field bytes in the big entry's local header only
    long damageAt;           // offset in the big entry of a changed byte; -1 for none
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.what;
}

class BundleChecksumTest : public ::testing::TestWithParam<DamageCase> {
  protected:
    engine::Engine engine;
    test_support::TempDir temp;
};

TEST_P(BundleChecksumTest, LargeEntriesAreCheckedWholeFromFilesAndMemory) {
    const DamageCase& c = GetParam();
    const std::string big = Varied(kBigSize, 3);
    const std::string small = Varied(5000, 4);
    engine::ZipWriter writer;
    writer.Add("a.bin", small, false);
    writer.Add("big.bin", big, false);
    writer.Add("c.bin", small, false);
    writer.Add("manifest.json", R"({"assets": [{"name": "a", "type": "bytes", "entry": "a.bin"},)"
                                R"({"name": "big", "type": "bytes", "entry": "big.bin"},)"
                                R"({"name": "c", "type": "bytes", "entry": "c.bin"}]})");
    writer.Write(temp / "plain.bytes");
    std::string zip = ReadFile(temp / "plain.bytes");
    const std::size_t data = zip.find(big);
    ASSERT_NE(data, std::string::npos);
    if (c.localExtra > 0) {
        AddLocalExtra(zip, data, c.localExtra);
    }
    const std::size_t bigAt = data + c.localExtra;
    if (c.damageAt >= 0) {
        zip[bigAt + static_cast<std::size_t>(c.damageAt)] ^= 0x5a;
    }
    const auto file = temp.Write("bundle.bytes", zip);

    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from the file" : "from memory");
        try {
            auto bundle = fromFile ? AssetBundle::LoadFromFile(file)
                                   : AssetBundle::LoadFromMemory(zip, "bundle.bytes");
            EXPECT_LT(c.damageAt, 0) << "a damaged bundle loaded";
            for (const auto& [name, bytes] :
                 {std::pair{"a", &small}, std::pair{"big", &big}, std::pair{"c", &small}}) {
                auto asset = bundle->LoadAsset<engine::TextAsset>(name);
                ASSERT_TRUE(asset) << name;
                EXPECT_TRUE(asset->text() == *bytes) << name;
            }
        } catch (const ContentError& error) {
            EXPECT_GE(c.damageAt, 0) << error.what();
            EXPECT_NE(std::string(error.what()).find("Damaged entry big.bin"), std::string::npos)
                << error.what();
        }
    }
}

// Offsets near 256 KB and 1 MB boundaries of the file fall on slice edges for any slice size
// of that order; the entry starts past the small one, so they are not the entry's own edges.
INSTANTIATE_TEST_SUITE_P(
    Damage, BundleChecksumTest,
    ::testing::Values(DamageCase{"whole", 0, -1}, DamageCase{"first byte", 0, 0},
                      DamageCase{"last byte", 0, long(kBigSize) - 1},
                      DamageCase{"before a slice edge", 0, (1 << 18) - 5000 - 100},
                      DamageCase{"near a megabyte", 0, (1 << 20) - 5000 - 60},
                      DamageCase{"middle", 0, long(kBigSize) / 2 + 7},
                      DamageCase{"whole, local extra field", 24, -1},
                      DamageCase{"first byte, local extra field", 24, 0},
                      DamageCase{"last byte, local extra field", 24, long(kBigSize) - 1},
                      DamageCase{"middle, local extra field", 24, long(kBigSize) / 2 + 7}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

}  // namespace

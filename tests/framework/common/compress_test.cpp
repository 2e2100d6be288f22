/*
 * Checks that CompressTool and GZipHelper can read each other's output: data packed by one class
 * is unpacked by the other, so both must agree on gzip framing and on base64 for text. Later tests
 * join members, overwrite or cut trailers, and send XML data sets through the same text form.
 * Broken framing or base64 must raise CompressError, while broken XML inside a sound stream must
 * raise DataSetError.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/common/CompressTool.h"
#include "framework/common/GZipHelper.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(CompressTest, RoundTripsBytesAndTextInBothClasses) {
    // The explicit length 3 keeps the leading NUL in the last text; built from the bare literal,
    // that string would be empty.
    const std::string texts[] = {"a", "hello, 世界", std::string(100000, 'z'),
                                 std::string("\0\1\2", 3)};
    for (const auto& text : texts) {
        auto zipped = CompressTool::Compress(Bytes(text));
        // A gzip member has a 10-byte header and an 8-byte trailer, so even the shortest body
        // gives more than 18 bytes.
        ASSERT_GE(zipped.size(), 18u);
        EXPECT_EQ(zipped[0], 0x1f);  // a gzip member, which any standard reader takes
        EXPECT_EQ(zipped[1], 0x8b);
        EXPECT_EQ(GZipHelper::Decompress(zipped), Bytes(text));
        auto carried = GZipHelper::GZipCompressString(text);
        EXPECT_EQ(carried.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(CompressTool::GZipDecompressString(carried), text);
    }
    // Empty text maps to empty text both ways, unlike an empty byte vector, which Decompress
    // rejects below.
    EXPECT_EQ(CompressTool::GZipCompressString(""), "");
    EXPECT_EQ(CompressTool::GZipDecompressString(""), "");
}

TEST(CompressTest, ReadsStreamsOtherWritersMake) {
    // "hi" gzipped by the command-line tool, base64-encoded.
    EXPECT_EQ(CompressTool::GZipDecompressString("H4sIAAAAAAAAA8vIBACsKpPYAgAAAA=="), "hi");
    // Two members written one after the other read as one text.
    auto first = CompressTool::Compress(Bytes("ab"));
    auto second = CompressTool::Compress(Bytes("cd"));
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(CompressTool::Decompress(first), Bytes("abcd"));
}

TEST(CompressTest, BodiesOutgrowingWhatTheLastTrailerDeclaresComeWhole) {
    const std::string large(200000, 'q');
    const std::string zeros(std::size_t{4} << 20, '\0');  // shrinks far more than most text
    struct Case {
        std::vector<std::string> members;
    };
    // In the first case the last trailer declares 1 byte but 200001 come out, so the output must
    // be able to grow past that figure.
    const Case cases[] = {{{large, "x"}}, {{zeros}}, {{"x", zeros, "y"}}};
    for (const Case& each : cases) {
        std::vector<std::uint8_t> zipped;
        std::string whole;
        for (const std::string& member : each.members) {
            const auto bytes = CompressTool::Compress(Bytes(member));
            zipped.insert(zipped.end(), bytes.begin(), bytes.end());
            whole += member;
        }
        EXPECT_EQ(CompressTool::Decompress(zipped), Bytes(whole));
    }
}

TEST(CompressTest, ATrailerThatLiesAboutTheSizeIsRejected) {
    for (const std::uint8_t declared : {0x00, 0xff}) {
        auto zipped = CompressTool::Compress(Bytes("a text of its own length"));
        // The last four bytes hold the member's unpacked size. The text has 24 bytes, but the
        // trailer now says 0 or 4294967295; the checksum before it stays right, so the size itself
        // must be compared.
        std::fill(zipped.end() - 4, zipped.end(), declared);
        EXPECT_THROW(CompressTool::Decompress(zipped), CompressError) << int(declared);
    }
}

TEST(CompressTest, RejectsWhatIsNotGzipOrBase64) {
    auto zipped = CompressTool::Compress(Bytes("some text that is long enough"));
    // Cutting 6 bytes leaves the compressed body whole and 2 of the 8 trailer bytes, so finishing
    // the body is not enough to accept a stream.
    auto truncated = std::vector<std::uint8_t>(zipped.begin(), zipped.end() - 6);
    for (const auto& bad : {Bytes("plain text"), truncated, std::vector<std::uint8_t>{}}) {
        EXPECT_THROW(CompressTool::Decompress(bad), CompressError);
    }
    // The first has a length that is no multiple of four, the second uses characters outside the
    // alphabet, and the third decodes to three bytes, too few for a gzip header.
    for (const char* bad : {"abc", "!!!!", "H4sI"}) {
        EXPECT_THROW(CompressTool::GZipDecompressString(bad), CompressError) << bad;
    }
}

TEST(CompressTest, DataSetsTravelAsCompressedXml) {
    const std::string xml =
        "<NewDataSet><Items><Id>1</Id><Name>sword</Name></Items>"
        "<Items><Id>2</Id><Name>&lt;shield&gt;</Name></Items><Users><Nick>x</Nick></Users>"
        "</NewDataSet>";
    DataSet set = GZipHelper::GetDatasetByString(GZipHelper::GetStringByDataset(xml));
    // Sibling elements with the same name become rows of one table, so three elements give two
    // tables.
    ASSERT_EQ(set.Tables.size(), 2u);
    const DataTable* items = set.Table("Items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Columns, (std::vector<std::string>{"Id", "Name"}));
    ASSERT_EQ(items->Rows.size(), 2u);
    EXPECT_EQ(items->Rows[1].at("Name"), "<shield>");
    EXPECT_EQ(set.Table("Users")->Rows[0].at("Nick"), "x");

    DataSet again = GZipHelper::GetDatasetByString(GZipHelper::GetStringByDataset(set));
    EXPECT_EQ(again.GetXml(), set.GetXml());
    EXPECT_THROW(GZipHelper::GetDatasetByString(GZipHelper::GZipCompressString("<a><b></a>")),
                 DataSetError);
}

}  // namespace

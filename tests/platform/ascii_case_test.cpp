#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text/ascii_case.h"

namespace {

// Every byte value, at every place of a word and between neighbours that would show a carry:
// the word at once folds exactly as the bytes one by one.
TEST(AsciiCaseTest, WordFoldsEachByteAsTheByteFolds) {
    for (const unsigned char neighbour : {0x00, 0x40, 0x5a, 0x7f, 0x80, 0xc1, 0xff}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t place = 0; place < 8; ++place) {
                unsigned char bytes[8];
                std::memset(bytes, neighbour, sizeof bytes);
                bytes[place] = static_cast<unsigned char>(value);
                std::uint64_t word;
                std::memcpy(&word, bytes, sizeof word);
                const std::uint64_t lowered = engine::LowerAsciiWord(word);
                unsigned char expected[8];
                for (std::size_t i = 0; i < 8; ++i) {
                    expected[i] =
                        static_cast<unsigned char>(engine::LowerAscii(static_cast<char>(bytes[i])));
                }
                ASSERT_EQ(std::memcmp(&lowered, expected, sizeof expected), 0)
                    << "byte " << value << " at " << place << " beside " << int{neighbour};
            }
        }
    }
}

// Texts equal ignoring case hash alike whatever their length, the bytes past a whole word
// included; the hash reads no byte beyond the text.
TEST(AsciiCaseTest, FoldedHashIgnoresCaseAtEveryLength) {
    const std::string lower = "download/assetbundles/folder7/bundle70.bytes\xc3\xa9";
    std::string mixed = lower;
    for (std::size_t i = 0; i < mixed.size(); i += 2) {
        mixed[i] = mixed[i] >= 'a' && mixed[i] <= 'z' ? static_cast<char>(mixed[i] - 32) : mixed[i];
    }
    for (std::size_t length = 0; length <= lower.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string a = lower.substr(0, length);
        const std::string b = mixed.substr(0, length);
        ASSERT_TRUE(engine::EqualIgnoringAsciiCase(a, b));
        EXPECT_EQ(engine::FoldedAsciiHash(a), engine::FoldedAsciiHash(b));
    }
}

}  // namespace

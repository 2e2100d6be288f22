/*
 * Tests the XOR scrambling of byte buffers and the loading of its key from JSON settings. The key
 * is state shared by the whole process, so the fixture configures it from the shipped settings
 * file before each test. Xor works in place and undoes itself when applied again, and Configure
 * either installs a complete key or throws and keeps the current one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "framework/codec/SecurityUtil.h"
#include "support/test_paths.h"

namespace {

std::string ShippedSettings() {
    std::ifstream in(test_paths::SourceDir() / "game/settings/frameworksettings.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SecurityUtilTest : public ::testing::Test {
  protected:
    void SetUp() override { SecurityUtil::Configure(ShippedSettings()); }
};

}  // namespace

TEST_F(SecurityUtilTest, XorRepeatsTheKeyAndUndoesItself) {
    const SecurityUtil::Key& key = SecurityUtil::xorScale();
    // XOR with zero yields the key byte itself, so the buffer turns into the repeated key. With 22
    // key bytes, 45 is two full rounds plus one, and index 44 takes key[0] again.
    std::vector<std::uint8_t> zeros(45, 0);
    const std::span<std::uint8_t> scrambled = SecurityUtil::Xor(zeros);
    EXPECT_EQ(scrambled.data(), zeros.data()) << "scrambled in place";
    for (std::size_t i = 0; i < zeros.size(); ++i) {
        ASSERT_EQ(zeros[i], key[i % SecurityUtil::kKeyLength]) << i;
    }

    // The sizes cover an empty buffer, one byte, and one below, at and above the key length.
    for (const std::size_t size : {0u, 1u, 21u, 22u, 23u, 1000u}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        const std::vector<std::uint8_t> original = bytes;
        SecurityUtil::Xor(bytes);
        if (size > 0) {
            EXPECT_NE(bytes, original) << size;
        }
        SecurityUtil::Xor(bytes);
        EXPECT_EQ(bytes, original) << size;
    }
}

TEST_F(SecurityUtilTest, BadSettingsAreRefusedAndKeepTheKey) {
    // A copy, because a reference to the live key would change along with it and the comparison
    // below would prove nothing.
    const SecurityUtil::Key before = SecurityUtil::xorScale();
    // The list is left open on purpose: the rows add what follows the 21st number and close it.
    const std::string twentyOne = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21";
    const std::string invalid[] = {
        "",
        "not json",
        "[]",
        R"({"other": 1})",
        R"({"xorScale": "0102"})",
        R"({"xorScale": )" + twentyOne + "]}",
        R"({"xorScale": )" + twentyOne + ",22,23]}",
        R"({"xorScale": )" + twentyOne + ",256]}",
        R"({"xorScale": )" + twentyOne + ",-1]}",
        R"({"xorScale": )" + twentyOne + ",1.5]}",
        R"({"xorScale": )" + twentyOne + ",\"1\"]}",
        R"({"xorScale": )" + twentyOne + ",18446744073709551615]}",
    };
    for (const std::string& settings : invalid) {
        EXPECT_THROW(SecurityUtil::Configure(settings), std::invalid_argument) << settings;
        EXPECT_EQ(SecurityUtil::xorScale(), before) << settings;
    }
    // The same list with a 22nd number of 255 is accepted, which puts the upper limit between 255
    // and the 256 refused above.
    SecurityUtil::Configure(R"({"xorScale": )" + twentyOne + ",255]}");
    EXPECT_EQ(SecurityUtil::xorScale()[21], 255);
    EXPECT_EQ(SecurityUtil::xorScale()[0], 1);
}

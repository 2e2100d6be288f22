/*
 * Pins down the byte format of MemoryStreamHelper from both directions. Fixed tables compare
 * writes with literal hex and reads with literal values, so a mistake made the same way in both
 * directions cannot hide, as it could in a pure round trip. Numbers are little-endian, and a
 * string is a two-byte byte count followed by UTF-8. Reads and writes share one position, which is
 * why the round trip rewinds before reading. The remaining tests cover refused writes and check
 * that those leave the length, position and bytes as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "framework/codec/MemoryStreamHelper.h"
#include "support/hex.h"

using test::Hex;
using test::ToHex;

TEST(MemoryStreamHelperTest, WritesTheBinaryLayout) {
    struct Case {
        const char* item;
        std::function<void(MemoryStreamHelper&)> write;
        const char* bytes;
    };
    // The string rows show that the count is taken after ill-formed bytes are replaced by U+FFFD
    // (EF BF BD). "a\xFF" is two bytes going in, but the repair makes it 1 + 3 = 4, hence 04 00.
    // The encoded surrogate ED A0 80 is replaced byte by byte, giving three replacements and a
    // count of 9.
    const Case cases[] = {
        {"int 1", [](auto& s) { s.WriteInt(1); }, "01 00 00 00"},
        {"short -2", [](auto& s) { s.WriteShort(-2); }, "FE FF"},
        {"ushort", [](auto& s) { s.WriteUShort(0xABCD); }, "CD AB"},
        {"uint", [](auto& s) { s.WriteUInt(0x01020304); }, "04 03 02 01"},
        {"long -2", [](auto& s) { s.WriteLong(-2); }, "FE FF FF FF FF FF FF FF"},
        {"ulong", [](auto& s) { s.WriteULong(0x0102030405060708); }, "08 07 06 05 04 03 02 01"},
        {"float 1", [](auto& s) { s.WriteFloat(1.0f); }, "00 00 80 3F"},
        {"double 1", [](auto& s) { s.WriteDouble(1.0); }, "00 00 00 00 00 00 F0 3F"},
        {"bools", [](auto& s) { s.WriteBool(true), s.WriteBool(false); }, "01 00"},
        {"empty string", [](auto& s) { s.WriteUTF8String(""); }, "00 00"},
        {"ID", [](auto& s) { s.WriteUTF8String("ID"); }, "02 00 49 44"},
        {"two Chinese characters", [](auto& s) { s.WriteUTF8String("你好"); },
         "06 00 E4 BD A0 E5 A5 BD"},
        {"ill-formed UTF-8", [](auto& s) { s.WriteUTF8String("a\xFF"); }, "04 00 61 EF BF BD"},
        {"an encoded surrogate", [](auto& s) { s.WriteUTF8String("\xED\xA0\x80"); },
         "09 00 EF BF BD EF BF BD EF BF BD"},
        {"items back to back", [](auto& s) { s.WriteByte(7), s.WriteShort(1), s.WriteBool(true); },
         "07 01 00 01"},
    };
    for (const Case& c : cases) {
        MemoryStreamHelper stream;
        c.write(stream);
        EXPECT_EQ(ToHex(stream.ToArray()), c.bytes) << c.item;
        // Writing must leave the position at the end of the data, otherwise the next item would
        // overwrite this one.
        EXPECT_EQ(stream.Position(), stream.Length()) << c.item;
    }
}

// Reading past the end is not an error: absent bytes count as zero and the position stops at the
// real end. "34 12" read as an int gives 0x00001234 = 4660 with the position at 2, not 4.
TEST(MemoryStreamHelperTest, ReadsTheBinaryLayoutAndCountsMissingBytesAsZero) {
    struct Case {
        const char* bytes;
        std::function<std::string(MemoryStreamHelper&)> read;
        std::string value;
        std::int64_t position;
    };
    const auto str = [](auto v) { return std::to_string(v); };
    // Short strings follow the same rule. "05" is read as the count 0x0005, and five NULs come
    // back although the position only reaches 1. In "03 00 C3 28 80" the C3 lacks its continuation
    // byte and the 80 lacks a lead byte, so both become U+FFFD around the "(". A bool is true for
    // 01 but false for 02, so not just anything nonzero counts.
    const Case cases[] = {
        {"02", [](auto& s) { return std::string(s.ReadBool() ? "true" : "false"); }, "false", 1},
        {"01", [](auto& s) { return std::string(s.ReadBool() ? "true" : "false"); }, "true", 1},
        {"", [](auto& s) { return std::string(s.ReadBool() ? "true" : "false"); }, "false", 0},
        {"FF FF FF FF FF FF FF FF", [&](auto& s) { return str(s.ReadULong()); },
         "18446744073709551615", 8},
        {"34 12", [&](auto& s) { return str(s.ReadInt()); }, "4660", 2},
        {"FE FF", [&](auto& s) { return str(s.ReadShort()); }, "-2", 2},
        {"FF FF", [&](auto& s) { return str(s.ReadUShort()); }, "65535", 2},
        {"00 00 00 80", [&](auto& s) { return str(s.ReadInt()); }, "-2147483648", 4},
        {"FF FF FF FF", [&](auto& s) { return str(s.ReadUInt()); }, "4294967295", 4},
        {"FF FF FF FF FF FF FF 7F", [&](auto& s) { return str(s.ReadLong()); },
         "9223372036854775807", 8},
        {"00 00 C0 BF", [&](auto& s) { return str(s.ReadFloat()); }, "-1.500000", 4},
        {"00 00 00 00 00 00 E0 3F", [&](auto& s) { return str(s.ReadDouble()); }, "0.500000", 8},
        {"02 00 49 44", [](auto& s) { return s.ReadUTF8String(); }, "ID", 4},
        {"", [](auto& s) { return s.ReadUTF8String(); }, "", 0},
        {"03 00 41", [](auto& s) { return s.ReadUTF8String(); }, std::string("A\0\0", 3), 3},
        {"05", [](auto& s) { return s.ReadUTF8String(); }, std::string("\0\0\0\0\0", 5), 1},
        {"03 00 C3 28 80", [](auto& s) { return s.ReadUTF8String(); }, "\xEF\xBF\xBD(\xEF\xBF\xBD",
         5},
        {"04 00 F0 9F 98 80", [](auto& s) { return s.ReadUTF8String(); }, "\xF0\x9F\x98\x80", 6},
    };
    for (const Case& c : cases) {
        // Kept in a named variable because the stream works on the caller's array, which therefore
        // has to outlive it.
        std::vector<std::uint8_t> bytes = Hex(c.bytes);
        MemoryStreamHelper stream(bytes);
        EXPECT_EQ(c.read(stream), c.value) << c.bytes;
        EXPECT_EQ(stream.Position(), c.position) << c.bytes;
    }
}

// The values sit at the edges of their types, where a wrong width or sign would show. The reads
// must follow the order of the writes exactly, since the stream holds no type marks.
TEST(MemoryStreamHelperTest, EveryItemReadsBackAsWritten) {
    MemoryStreamHelper stream;
    // The last text passes its length explicitly; without it the constructor would stop at the
    // embedded NUL and the case would test only "nul".
    const std::string texts[] = {"", "ID", "你好, world", std::string(300, 'x'),
                                 std::string("nul\0inside", 10)};
    stream.WriteShort(std::numeric_limits<std::int16_t>::min());
    stream.WriteUShort(std::numeric_limits<std::uint16_t>::max());
    stream.WriteInt(std::numeric_limits<std::int32_t>::min());
    stream.WriteUInt(std::numeric_limits<std::uint32_t>::max());
    stream.WriteLong(std::numeric_limits<std::int64_t>::min());
    stream.WriteULong(std::numeric_limits<std::uint64_t>::max());
    stream.WriteFloat(-0.0f);
    stream.WriteFloat(std::numeric_limits<float>::infinity());
    stream.WriteDouble(std::numeric_limits<double>::denorm_min());
    stream.WriteDouble(std::nan(""));
    stream.WriteBool(true);
    stream.WriteBool(false);
    for (const std::string& text : texts) {
        stream.WriteUTF8String(text);
    }
    // The terms follow the order of the writes, with 2 bytes of count in front of each text. "你好,
    // world" has 8 more than its 5 letters, because the two Chinese characters take 3 bytes each
    // and the comma and space one each.
    EXPECT_EQ(stream.Length(), 2 + 2 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 8 + 1 + 1 + (2 + 0) + (2 + 2) +
                                   (2 + 13) + (2 + 300) + (2 + 10));

    stream.Position(0);
    EXPECT_EQ(stream.ReadShort(), std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(stream.ReadUShort(), std::numeric_limits<std::uint16_t>::max());
    EXPECT_EQ(stream.ReadInt(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(stream.ReadUInt(), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(stream.ReadLong(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(stream.ReadULong(), std::numeric_limits<std::uint64_t>::max());
    const float negativeZero = stream.ReadFloat();
    // -0.0f compares equal to 0.0f, so only the sign bit shows that the zero kept its sign.
    EXPECT_TRUE(negativeZero == 0.0f && std::signbit(negativeZero));
    EXPECT_EQ(stream.ReadFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(stream.ReadDouble(), std::numeric_limits<double>::denorm_min());
    EXPECT_TRUE(std::isnan(stream.ReadDouble()));
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_FALSE(stream.ReadBool());
    for (const std::string& text : texts) {
        EXPECT_EQ(stream.ReadUTF8String(), text);
    }
    EXPECT_EQ(stream.Position(), stream.Length());
}

TEST(MemoryStreamHelperTest, AStringOfMoreThan65535BytesIsRefusedWithNothingWritten) {
    MemoryStreamHelper stream;
    // The longest text whose size still fits the two-byte count: 65535 is 0xFFFF, stored as FF FF.
    stream.WriteUTF8String(std::string(65535, 'a'));
    EXPECT_EQ(ToHex(stream.GetBuffer().first(2)), "FF FF");
    EXPECT_EQ(stream.Length(), 2 + 65535);

    const std::string tooLong[] = {
        std::string(65536, 'a'),
        std::string(65534, 'a') + "\xFF",  // its repair to U+FFFD makes it 65537 bytes
    };
    for (const std::string& text : tooLong) {
        // Empties the stream between cases, so the zero length and position checked below show
        // that the refused write did not even put out its count.
        stream.SetLength(0);
        try {
            stream.WriteUTF8String(text);
            ADD_FAILURE() << "a string of " << text.size() << " bytes was written";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "字符串超出范围");
        }
        EXPECT_EQ(stream.Length(), 0);
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(MemoryStreamHelperTest, AFixedStreamKeepsWhatWasWrittenBeforeAWritePastItsEnd) {
    // The 0xEE filler makes untouched bytes recognisable in the comparisons below.
    std::vector<std::uint8_t> array(6, 0xEE);
    MemoryStreamHelper stream(array);
    stream.WriteInt(1);
    // The first int used 4 of the 6 bytes, so a second would end at 8. It must be refused whole,
    // without filling the 2 bytes that are left.
    EXPECT_THROW(stream.WriteInt(2), std::length_error);
    EXPECT_THROW(stream.WriteUTF8String("ab"), std::length_error);  // count fits, bytes do not
    EXPECT_EQ(ToHex(array), "01 00 00 00 EE EE");
    EXPECT_EQ(stream.Position(), 4);
    // An empty string is only its count, 00 00, and exactly fills the last two bytes. It also
    // shows that the stream still accepts writes after the two refusals.
    stream.WriteUTF8String("");
    EXPECT_EQ(ToHex(array), "01 00 00 00 00 00");
}

TEST(MemoryStreamHelperTest, ANullStringIsTheCallersError) {
    MemoryStreamHelper stream;
    const char* none = nullptr;
    // The null has to be noticed before the count is written, which the zero length below
    // confirms.
    EXPECT_THROW(stream.WriteUTF8String(none), std::invalid_argument);
    EXPECT_EQ(stream.Length(), 0);
}

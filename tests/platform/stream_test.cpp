/*
 * These tests drive an in-memory byte stream through its public calls and compare the stored bytes
 * as hex text. A stream made empty grows as it is written, while one made over an array writes
 * into that array and refuses to pass its end. Length and position are checked apart, since a
 * position may lie beyond the content. Refused calls are followed by a look at the bytes or the
 * position, to show that the failure changed nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "platform/stream.h"
#include "support/hex.h"

using engine::ByteArray;
using engine::MemoryStream;
using engine::SeekOrigin;
using test::Hex;
using test::ToHex;

TEST(MemoryStreamTest, GrowsAsItIsWrittenAndReadsBackWhatWasWritten) {
    MemoryStream stream;
    const ByteArray payload(1000, 0xAB);
    stream.Write(payload);
    stream.WriteByte(0x01);
    EXPECT_EQ(stream.Length(), 1001);
    EXPECT_EQ(stream.Position(), 1001);
    EXPECT_GE(stream.Capacity(), 1001);

    // Position 998 of 1001 leaves three bytes: the payload's last two at 998 and 999, and the 01
    // at 1000.
    stream.Position(998);
    std::array<std::uint8_t, 8> block{};
    EXPECT_EQ(stream.Read(block), 3);  // fewer at the end
    EXPECT_EQ(ToHex(std::span(block).first(3)), "AB AB 01");
    EXPECT_EQ(stream.Read(block), 0);
    EXPECT_EQ(stream.ReadByte(), -1);
    EXPECT_EQ(stream.ToArray().size(), 1001u);
}

TEST(MemoryStreamTest, OverAnArrayWritesInPlaceAndCannotGrow) {
    ByteArray array = Hex("00 00 00 00");
    MemoryStream stream(array);
    EXPECT_EQ(stream.Length(), 4);
    EXPECT_EQ(stream.Position(), 0);
    stream.Write(Hex("01 02 03"));
    EXPECT_EQ(ToHex(array), "01 02 03 00");

    // Position 3 of 4 has room for one byte. The write is refused whole, so 04 is not stored even
    // though it alone would fit.
    EXPECT_THROW(stream.Write(Hex("04 05")), std::length_error);
    EXPECT_EQ(ToHex(array), "01 02 03 00") << "the failed write stored nothing";
    EXPECT_EQ(stream.Position(), 3);
    stream.WriteByte(0x04);
    EXPECT_THROW(stream.WriteByte(0x05), std::length_error);
    EXPECT_EQ(ToHex(array), "01 02 03 04");
    EXPECT_EQ(ToHex(stream.GetBuffer()), "01 02 03 04");
}

TEST(MemoryStreamTest, GapsAndGrownLengthsReadAsZero) {
    MemoryStream stream;
    stream.Write(Hex("11 22 33 44"));
    stream.SetLength(1);  // cuts; the stale bytes must not come back
    // Cutting below the position pulls it back, here from 4 to 1.
    EXPECT_EQ(stream.Position(), 1);
    stream.SetLength(3);
    EXPECT_EQ(ToHex(stream.ToArray()), "11 00 00");

    stream.Position(5);  // past the end
    // The length is 3 and the write lands at index 5, so indexes 3 and 4 become zeros and the
    // length becomes 6.
    stream.WriteByte(0x55);
    EXPECT_EQ(ToHex(stream.ToArray()), "11 00 00 00 00 55");
}

TEST(MemoryStreamTest, SeeksFromEachOriginAndRefusesToLeaveTheRange) {
    struct Case {
        SeekOrigin origin;
        std::int64_t offset;
        std::int64_t expected;  // -1: an error
    };
    // Each case starts with 10 bytes and position 2. Current -1 gives 1, End -4 gives 6, and End
    // +5 gives 15, which is allowed past the end. In the last case 2 plus the largest 64-bit value
    // would overflow, so the range check must not depend on the wrapped sum.
    const Case cases[] = {
        {SeekOrigin::Begin, 3, 3},
        {SeekOrigin::Current, -1, 1},
        {SeekOrigin::End, -4, 6},
        {SeekOrigin::End, 5, 15},
        {SeekOrigin::Begin, -1, -1},
        {SeekOrigin::Current, -3, -1},
        {SeekOrigin::End, MemoryStream::kMaxLength, -1},
        {SeekOrigin::Current, std::numeric_limits<std::int64_t>::max(), -1},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        stream.Write(ByteArray(10, 0));
        stream.Position(2);
        if (c.expected < 0) {
            EXPECT_THROW(stream.Seek(c.offset, c.origin), std::out_of_range) << c.offset;
            EXPECT_EQ(stream.Position(), 2);
        } else {
            EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected);
            EXPECT_EQ(stream.Position(), c.expected);
        }
    }
    MemoryStream stream;
    EXPECT_THROW(stream.Position(-1), std::out_of_range);
}

TEST(MemoryStreamTest, WritesItsOwnBytesWhileGrowing) {
    MemoryStream stream;
    stream.Write(Hex("01 02 03"));
    for (int i = 0; i < 8; ++i) {  // each write doubles the content and grows the array
        // The source span points into the array that growing replaces, so the old bytes must stay
        // readable until they are copied.
        stream.Write(stream.GetBuffer().first(static_cast<std::size_t>(stream.Length())));
    }
    const ByteArray bytes = stream.ToArray();
    // Three bytes doubled eight times are 3 * 256 = 768.
    ASSERT_EQ(bytes.size(), 3u << 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], i % 3 + 1) << i;
    }
}

TEST(MemoryStreamTest, BlockFormsCheckTheirRange) {
    MemoryStream stream;
    ByteArray buffer = Hex("01 02 03");
    stream.Write(buffer, 1, 2);
    EXPECT_EQ(ToHex(stream.ToArray()), "02 03");
    EXPECT_THROW(stream.Write(buffer, 2, 2), std::out_of_range);
    EXPECT_THROW(stream.Write(buffer, -1, 1), std::out_of_range);
    stream.Position(0);
    // The range is checked against the buffer's three bytes, not against the two left in the
    // stream.
    EXPECT_THROW(stream.Read(buffer, 0, 4), std::out_of_range);
    // Both stream bytes arrive, so the refused read did not move the position. They go to indexes
    // 1 and 2, and index 0 keeps its 01.
    EXPECT_EQ(stream.Read(buffer, 1, 2), 2);
    EXPECT_EQ(ToHex(buffer), "01 02 03");
}

TEST(MemoryStreamTest, AClosedStreamRefusesWorkButKeepsItsBytes) {
    MemoryStream stream;
    stream.Write(Hex("01 02"));
    stream.Close();
    EXPECT_FALSE(stream.CanRead());
    EXPECT_FALSE(stream.CanWrite());
    EXPECT_THROW(stream.ReadByte(), engine::ObjectDisposedError);
    EXPECT_THROW(stream.WriteByte(1), engine::ObjectDisposedError);
    EXPECT_THROW(stream.Position(), engine::ObjectDisposedError);
    EXPECT_THROW(stream.SetLength(0), engine::ObjectDisposedError);
    // Taking a copy of the content still works after Close, unlike reading the position.
    EXPECT_EQ(ToHex(stream.ToArray()), "01 02");
}

/*
 * Pins the byte buffer's contract: which bytes each write produces, how reads behave at the end,
 * and how position, limit and bookmark move. Contents are compared as hex text, so each
 * expectation shows the bytes in order. Relative operations work at the position and advance it,
 * and their writes may enlarge a growable buffer; access by index must stay within the limit.
 * Further tests cover wrapped arrays, copies between buffers, disposal and dumping to a file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>

#include "framework/codec/ByteBuffer.h"
#include "support/hex.h"
#include "support/test_paths.h"

using engine::ByteArray;
using test::Hex;
using test::ToHex;

namespace {

// A growable buffer holding bytes, positioned at 0.
ByteBuffer Holding(const char* bytes) {
    ByteBuffer buffer = ByteBuffer::Allocate(0);
    buffer.Put(Hex(bytes));
    // Rewind moves only the position to 0 and keeps the limit, so all the bytes put stay readable.
    buffer.Rewind();
    return buffer;
}

}  // namespace

TEST(ByteBufferTest, PutIntFlipGetIntRoundTrip) {
    ByteBuffer buffer = ByteBuffer::Allocate(8);
    EXPECT_EQ(buffer.Limit(), 8);
    buffer.PutInt(0x01020304);
    // ToArray covers everything up to the limit of 8, not just the 4 bytes written, hence the
    // zeros.
    EXPECT_EQ(ToHex(buffer.ToArray()), "01 02 03 04 00 00 00 00");
    EXPECT_EQ(buffer.Position(), 4);
    // The limit drops from 8 to the position 4, which closes the buffer right after the written
    // int.
    buffer.Flip();
    EXPECT_EQ(buffer.Limit(), 4);
    EXPECT_EQ(buffer.Position(), 0);
    EXPECT_EQ(buffer.GetInt(), 0x01020304);
    EXPECT_FALSE(buffer.HasRemaining());
}

TEST(ByteBufferTest, RelativeWritesProduceTheirBytes) {
    struct Case {
        const char* operation;
        std::function<void(ByteBuffer&)> write;
        const char* bytes;
    };
    // Shared by the two cases that copy from a buffer; each sets the position first, so they do
    // not depend on each other.
    ByteBuffer source = Holding("0A 0B 0C");
    // Arguments after an array are offset and count: offset 1 and count 2 of 01 02 03 04 give 02
    // 03. WriteMediumInt keeps the low three bytes, so 0x7F123456 loses its 7F. WriteBigEndian
    // stores its array back to front. A copy of 4 bytes from a source with 2 left is filled up
    // with FF.
    const Case cases[] = {
        {"Put byte", [](auto& b) { b.Put(std::uint8_t{0x7F}); }, "7F"},
        {"WriteByte", [](auto& b) { b.WriteByte(0x80); }, "80"},
        {"Put bytes", [](auto& b) { b.Put(Hex("01 02")); }, "01 02"},
        {"Put part", [](auto& b) { b.Put(Hex("01 02 03 04"), 1, 2); }, "02 03"},
        {"Write part", [](auto& b) { b.Write(Hex("01 02 03 04"), 3, 1); }, "04"},
        {"Fill", [](auto& b) { b.Fill(0x5A, 3); }, "5A 5A 5A"},
        {"WriteMediumInt", [](auto& b) { b.WriteMediumInt(0x7F123456); }, "12 34 56"},
        {"WriteInt", [](auto& b) { b.WriteInt(-2); }, "FF FF FF FE"},
        {"WriteReverseInt", [](auto& b) { b.WriteReverseInt(0x01020304); }, "04 03 02 01"},
        {"PutShort", [](auto& b) { b.PutShort(-2); }, "FF FE"},
        {"PutInt", [](auto& b) { b.PutInt(258); }, "00 00 01 02"},
        {"WriteBigEndian", [](auto& b) { b.WriteBigEndian(Hex("01 02 03")); }, "03 02 01"},
        {"Put buffer", [&](auto& b) { source.Rewind(), b.Put(source); }, "0A 0B 0C"},
        {"Put buffer count", [&](auto& b) { source.Position(1), b.Put(source, 4); }, "0B 0C FF FF"},
        {"Append", [](auto& b) { b.Put(Hex("01")), b.Append(Hex("02 03 04"), 1, 2); }, "01 03 04"},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer = ByteBuffer::Allocate(0);
        c.write(buffer);
        EXPECT_EQ(ToHex(buffer.ToArray()), c.bytes) << c.operation;
    }
    // The last copy asked for 4 bytes from position 1, but the source stops at its end, 3, and
    // does not count the filled-up bytes.
    EXPECT_EQ(source.Position(), 3) << "Put moved the source's position over what it read";
}

TEST(ByteBufferTest, RelativeReadsAreBigEndianAndReadMissingBytesAsFF) {
    struct Case {
        const char* bytes;
        // The 64-bit result holds signed and unsigned reads alike: FF FE as a short is -2, while
        // FF FF FF as an unsigned 24-bit value is 16777215.
        std::function<std::int64_t(ByteBuffer&)> read;
        std::int64_t value;
    };
    // A missing byte reads as FF, so 01 02 read as an int is 0x0102FFFF. At the end Get gives
    // 0xFF, the same as a real FF byte, while ReadByte gives -1, which no real byte can.
    const Case cases[] = {
        {"FF FE", [](auto& b) { return b.GetShort(); }, -2},
        {"01 02 03 04", [](auto& b) { return b.GetInt(); }, 0x01020304},
        {"04 03 02 01", [](auto& b) { return b.ReadReverseInt(); }, 0x04030201},
        {"12 34 56", [](auto& b) { return b.ReadUInt24(); }, 0x123456},
        {"FF FF FF", [](auto& b) { return b.ReadUInt24(); }, 0xFFFFFF},
        {"01 02", [](auto& b) { return b.GetInt(); }, 0x0102FFFF},
        {"", [](auto& b) { return b.GetShort(); }, -1},
        {"", [](auto& b) { return b.Get(); }, 0xFF},
        {"", [](auto& b) { return b.ReadByte(); }, -1},
        {"00", [](auto& b) { return b.ReadByte(); }, 0},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer = Holding(c.bytes);
        EXPECT_EQ(c.read(buffer), c.value) << c.bytes;
    }

    ByteBuffer buffer = Holding("01 02 03 04");
    buffer.Position(3);
    // One byte is left, so the result is filled up to the 3 asked for, and the position stops at
    // the end, 4, not at 6.
    EXPECT_EQ(ToHex(buffer.ReadBytes(3)), "04 FF FF");
    EXPECT_EQ(buffer.Position(), 4);
    ByteArray block(3, 0);
    buffer.Position(2);
    // Reading into an array returns the number of bytes copied and fills nothing up: the third
    // element keeps its 0.
    EXPECT_EQ(buffer.Read(block), 2);
    EXPECT_EQ(ToHex(block), "03 04 00");
}

TEST(ByteBufferTest, RelativeWritesGrowTheLimitOfAGrowableBuffer) {
    ByteBuffer buffer = ByteBuffer::Allocate(4);
    buffer.Clear();  // limit 0, capacity stays 4
    buffer.PutInt(0x01020304);
    // Brings the content to 6 bytes, past the capacity of 4, so the storage itself has to grow.
    buffer.PutShort(0x0506);
    EXPECT_EQ(buffer.Limit(), 6);
    buffer.Flip();
    EXPECT_EQ(buffer.GetInt(), 0x01020304);
    EXPECT_EQ(buffer.GetShort(), 0x0506);
}

TEST(ByteBufferTest, AbsoluteAccessLeavesThePositionAndChecksTheIndex) {
    ByteBuffer buffer = ByteBuffer::Allocate(6);
    buffer.Position(1);
    // The byte order depends on the method. Put with an index stores the low byte first, so 258
    // becomes 02 01, while PutInt with an index stores the high byte first, 00 00 01 02.
    buffer.Put(0, std::uint16_t{258});
    EXPECT_EQ(ToHex(buffer.ToArray()), "02 01 00 00 00 00");
    buffer.PutInt(0, 258);
    EXPECT_EQ(ToHex(buffer.ToArray()), "00 00 01 02 00 00");
    buffer.Put(2, std::uint32_t{0x0A0B0C0D});
    EXPECT_EQ(ToHex(buffer.ToArray()), "00 00 0D 0C 0B 0A");
    buffer.Put(5, std::uint8_t{0x77});
    buffer[0] = 0x66;
    buffer.WriteBytes(1, Hex("11 22"));
    EXPECT_EQ(ToHex(buffer.ToArray()), "66 11 22 0C 0B 77");
    EXPECT_EQ(buffer.Get(3), 0x0C);
    EXPECT_EQ(std::as_const(buffer)[5], 0x77);
    EXPECT_EQ(buffer.Position(), 1);

    // Writes 01 02 back to front into indexes 4 and 5, and adds the 2 bytes to the position, 1 + 2
    // = 3.
    buffer.WriteBigEndian(4, Hex("01 02"));
    EXPECT_EQ(ToHex(buffer.ToArray()), "66 11 22 0C 02 01");
    EXPECT_EQ(buffer.Position(), 3) << "WriteBigEndian at an index still moves the position";

    // Valid indexes are 0 to 5, and the whole value has to fit: an int at 3 would need index 6.
    // Unlike relative writes, these do not enlarge the buffer.
    const std::function<void(ByteBuffer&)> outside[] = {
        [](auto& b) { b.Get(-1); },
        [](auto& b) { b.Get(6); },
        [](auto& b) { b[6] = 1; },
        [](auto& b) { b.Put(6, std::uint8_t{1}); },
        [](auto& b) { b.PutInt(3, 1); },
        [](auto& b) { b.Put(5, std::uint16_t{1}); },
        [](auto& b) { b.Put(-4, std::uint32_t{1}); },
        [](auto& b) { b.WriteBytes(4, Hex("01 02 03")); },
        [](auto& b) { b.WriteBigEndian(5, Hex("01 02")); },
    };
    for (const auto& access : outside) {
        EXPECT_THROW(access(buffer), std::out_of_range);
    }
    // The refused calls left no trace: a value that fits only in part is not written in part.
    EXPECT_EQ(ToHex(buffer.ToArray()), "66 11 22 0C 02 01");
    EXPECT_EQ(buffer.Position(), 3);
}

TEST(ByteBufferTest, MarkResetCompactFlipAndLimit) {
    ByteBuffer buffer = Holding("00 01 02 03 04 05 06");
    buffer.Position(5);
    EXPECT_EQ(buffer.Mark(), 5);
    // Going below the bookmark at 5 sets the bookmark to 0, not to the new position, so the later
    // Reset returns to 0.
    buffer.Position(3);
    EXPECT_EQ(buffer.Bookmark(), 0);
    buffer.Position(4);
    buffer.Reset();
    EXPECT_EQ(buffer.Position(), 0);
    buffer.ClearBookmark();
    buffer.Position(2);
    buffer.Reset();
    EXPECT_EQ(buffer.Position(), 2) << "no bookmark, no move";

    buffer.Limit(5);
    // Keeps the bytes from position 2 up to limit 5 and moves them to the front, so the limit
    // becomes 3.
    buffer.Compact();
    EXPECT_EQ(ToHex(buffer.ToArray()), "02 03 04");
    EXPECT_EQ(buffer.Position(), 0);
    // Leftovers of the bytes moved by Compact must not show again when the limit goes back up.
    buffer.Limit(5);
    EXPECT_EQ(ToHex(buffer.ToArray()), "02 03 04 00 00") << "a grown limit adds zero bytes";

    buffer.Position(4);
    buffer.Mark();
    buffer.Rewind();
    EXPECT_EQ(buffer.Bookmark(), -1);
    buffer.Skip(2);
    EXPECT_EQ(buffer.Remaining(), 3);
    // Adding the largest 64-bit value to position 2 would overflow, so the check must not rely on
    // the plain sum.
    EXPECT_THROW(buffer.Skip(std::numeric_limits<std::int64_t>::max()), std::out_of_range);
    // Would lead to position -1; like the skip before it, it leaves the position at 2.
    EXPECT_THROW(buffer.Skip(-3), std::out_of_range);
    EXPECT_EQ(buffer.Position(), 2);
    // A position past the limit is accepted: 5 - 7 gives -2 remaining, which HasRemaining treats
    // as nothing left.
    buffer.Position(7);
    EXPECT_EQ(buffer.Remaining(), -2);
    EXPECT_FALSE(buffer.HasRemaining());
    EXPECT_THROW(buffer.Compact(), std::out_of_range) << "the position is past the limit";
    EXPECT_EQ(buffer.Limit(), 5);
    buffer.Clear();
    EXPECT_EQ(buffer.Limit(), 0);
    EXPECT_EQ(buffer.Position(), 0);
}

TEST(ByteBufferTest, AWrappedArrayIsWrittenInPlaceAndCannotGrow) {
    ByteArray array = Hex("00 00 00 00 00 00");
    // Offset 2 and count 3 give position 2 and limit 5, while the capacity is the whole array.
    ByteBuffer buffer = ByteBuffer::Wrap(array, 2, 3);
    EXPECT_EQ(buffer.Position(), 2);
    EXPECT_EQ(buffer.Limit(), 5);
    EXPECT_EQ(buffer.Capacity(), 6);
    buffer.PutShort(0x0102);
    buffer.Put(std::uint8_t{3});
    buffer.Put(std::uint8_t{4});  // past the limit, inside the array
    EXPECT_EQ(ToHex(array), "00 00 01 02 03 04");
    EXPECT_EQ(buffer.Limit(), 6);
    EXPECT_THROW(buffer.Put(std::uint8_t{5}), std::length_error);
    buffer.Position(5);
    // Four bytes from position 5 would need 9 of the 6 available. The check comes before the first
    // byte is stored, otherwise index 5 would have changed.
    EXPECT_THROW(buffer.WriteInt(1), std::length_error);
    EXPECT_EQ(ToHex(array), "00 00 01 02 03 04") << "the failed writes stored nothing";
    EXPECT_EQ(buffer.Position(), 5);

    // Offset 4 plus count 3 is 7, one more than the array holds.
    EXPECT_THROW(ByteBuffer::Wrap(array, 4, 3), std::out_of_range);
    EXPECT_EQ(ByteBuffer::Wrap(array).Limit(), 6);
}

TEST(ByteBufferTest, CopiesBetweenBuffersAndIntoItself) {
    ByteBuffer input = Holding("01 02 03 04 05");
    ByteBuffer output = ByteBuffer::Allocate(0);
    EXPECT_EQ(ByteBuffer::Put(output, input, 3), 3);
    // Only 2 of the 5 bytes are left, so 2 are copied and reported. Unlike the member Put with a
    // count, this static one adds no FF bytes.
    EXPECT_EQ(ByteBuffer::Put(output, input, 9), 2);
    EXPECT_EQ(ByteBuffer::Put(output, input, 9), 0);
    EXPECT_EQ(ToHex(output.ToArray()), "01 02 03 04 05");

    ByteBuffer self = Holding("01 02 03");
    self.Position(1);
    // The read takes the position from 1 to 3, and the write then starts there and ends at 5.
    // Writing before the read was complete would feed the copy its own output.
    self.Put(self);  // reads 02 03, then writes them after what it read
    EXPECT_EQ(ToHex(self.ToArray()), "01 02 03 02 03");
    EXPECT_EQ(self.Position(), 5);
}

TEST(ByteBufferTest, ADisposedBufferRefusesEveryOperation) {
    ByteBuffer buffer = Holding("01");
    buffer.Dispose();
    // The two queries still answer after disposal, where the other calls below throw.
    EXPECT_FALSE(buffer.CanRead());
    EXPECT_FALSE(buffer.CanWrite());
    EXPECT_THROW(buffer.Get(), engine::ObjectDisposedError);
    EXPECT_THROW(buffer.Put(std::uint8_t{1}), engine::ObjectDisposedError);
    EXPECT_THROW(buffer.Limit(), engine::ObjectDisposedError);
    EXPECT_THROW(buffer.ToArray(), engine::ObjectDisposedError);
    buffer.Close();  // a second disposal does nothing
}

TEST(ByteBufferTest, DumpWritesTheContentWholeOrNotAtAll) {
    const std::filesystem::path folder = test_paths::TempRoot() / "byte_buffer_dump";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "content.bin";
    { std::ofstream(file) << "an older and longer file"; }
    ByteBuffer buffer = Holding("01 02 03");
    // The older text is longer than 3 bytes, so any of it left behind would show in the
    // comparison.
    buffer.Dump(file);
    std::ifstream in(file, std::ios::binary);
    const ByteArray written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(ToHex(written), "01 02 03");

    // The target's folder does not exist; the dump must fail without creating it.
    EXPECT_THROW(buffer.Dump(folder / "missing" / "content.bin"), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

/*
 * Reads and writes bytes through a memory stream whose position is the cursor and whose length is
 * the limit, with a bookmark beside them that is -1 when unset. Relative calls work at the
 * position, and Flip turns a buffer just written into one to be read. Indexed calls go through At
 * and count from the start of the underlying array, whatever the position. Transfers between
 * buffers share one routine, which pads with 0xFF when the source runs short.
 */
#include "framework/codec/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

// The limit starts at capacity, not at 0, so the whole buffer counts as content before anything is
// written.
ByteBuffer ByteBuffer::Allocate(std::int32_t capacity) {
    engine::MemoryStream stream(capacity);
    stream.SetLength(capacity);
    return ByteBuffer(std::move(stream));
}

ByteBuffer ByteBuffer::Wrap(std::span<std::uint8_t> array) {
    return ByteBuffer(engine::MemoryStream(array));
}

// Offset 4 and length 10 give position 4 and limit 14. Indexed calls still count from the start of
// array, not from offset.
ByteBuffer ByteBuffer::Wrap(std::span<std::uint8_t> array, std::int32_t offset,
                            std::int32_t length) {
    Slice(array, offset, length);  // checks the range
    engine::MemoryStream stream(array);
    stream.SetLength(std::int64_t{offset} + length);
    stream.Position(offset);
    return ByteBuffer(std::move(stream));
}

void ByteBuffer::ThrowDisposed() {
    throw engine::ObjectDisposedError("Cannot use a disposed ByteBuffer");
}

std::int64_t ByteBuffer::Mark() {
    _bookmark = Position();
    return _bookmark;
}

// The bookmark is kept, so Reset can return to it repeatedly; with none set it does nothing.
void ByteBuffer::Reset() {
    if (_bookmark != -1) {
        Content().Position(_bookmark);
    }
}

// The limit drops to 0 rather than to the capacity, so nothing can be read until something is
// written.
void ByteBuffer::Clear() {
    Content().SetLength(0);
    Content().Position(0);
    _bookmark = -1;
}

void ByteBuffer::Flip() {
    // The limit must be taken before the position goes back to 0, or the buffer would end up
    // empty. After 12 bytes written from the start, the limit is 12 and the position 0.
    Content().SetLength(Position());
    Content().Position(0);
    _bookmark = -1;
}

void ByteBuffer::Rewind() {
    Content().Position(0);
    _bookmark = -1;
}

// Moves the unread bytes to the front: position 2 and limit 10 become position 0 and limit 8. The
// position ends at the start of the kept bytes, not behind them as in Java's ByteBuffer.
void ByteBuffer::Compact() {
    engine::MemoryStream& content = Content();
    const std::int64_t position = content.Position();
    if (position == 0) {
        return;
    }
    const std::int64_t remaining = content.Length() - position;
    if (remaining < 0) {
        throw std::out_of_range("Cannot compact a buffer whose position " +
                                std::to_string(position) + " is past its limit " +
                                std::to_string(content.Length()));
    }
    const std::span<std::uint8_t> bytes = content.GetBuffer();
    // Source and target overlap when more bytes remain than were consumed, hence memmove.
    std::memmove(bytes.data(), bytes.data() + position, static_cast<std::size_t>(remaining));
    content.SetLength(remaining);
    content.Position(0);
}

// A bookmark beyond the new position becomes 0, not unset: with the bookmark at 8, Position(5)
// makes a later Reset go to the start. The stream moves first, so if it throws, the bookmark is
// unchanged.
void ByteBuffer::Position(std::int64_t value) {
    Content().Position(value);
    if (_bookmark > value) {
        _bookmark = 0;
    }
}

void ByteBuffer::Skip(std::int64_t size) {
    const std::int64_t position = Position();
    // Compared by subtraction, since position + size could overflow. Only the stream's maximum
    // length is tested, not the limit, and a negative size passes and moves back.
    if (size > engine::MemoryStream::kMaxLength - position) {
        throw std::out_of_range("Cannot skip " + std::to_string(size) + " bytes");
    }
    Position(position + size);
}

void ByteBuffer::Fill(std::uint8_t value, std::int32_t count) {
    // A negative count would turn into a huge size in the cast below.
    if (count < 0) {
        throw std::out_of_range("Cannot fill " + std::to_string(count) + " bytes");
    }
    const std::span<std::uint8_t> region = Content().WriteInPlace(static_cast<std::size_t>(count));
    std::fill(region.begin(), region.end(), value);
}

// A source whose position is past its limit has a negative remainder, which counts as nothing to
// copy.
void ByteBuffer::Put(ByteBuffer& source) {
    Transfer(source, std::max(source.Remaining(), 0));
}

void ByteBuffer::Put(ByteBuffer& source, std::int32_t count) {
    if (count < 0) {
        throw std::out_of_range("Cannot put " + std::to_string(count) + " bytes");
    }
    Transfer(source, count);
}

// count must not be negative, which each caller ensures, as the clamp needs its upper bound at or
// above 0. With the source at position 6, limit 10 and count 6, four bytes are taken, two 0xFF
// follow, and the source ends at 10.
void ByteBuffer::Transfer(ByteBuffer& source, std::int32_t count) {
    engine::MemoryStream& from = source.Content();
    const std::int64_t start = from.Position();
    const auto available =
        static_cast<std::size_t>(std::clamp<std::int64_t>(from.Length() - start, 0, count));
    // With nothing available, start may lie beyond the array, so the empty span is taken from 0
    // instead.
    const std::span<const std::uint8_t> taken =
        from.GetBuffer().subspan(available == 0 ? 0 : static_cast<std::size_t>(start), available);
    if (&source == this) {
        // Read first, then write after what was read, as two separate steps would.
        const engine::ByteArray copy(taken.begin(), taken.end());
        from.Position(start + static_cast<std::int64_t>(available));
        try {
            WritePadded(copy, count);
        } catch (...) {
            from.Position(start);
            throw;
        }
        return;
    }
    WritePadded(taken, count);
    // Moved only after the write has succeeded, so a failed write leaves the source unread.
    from.Position(start + static_cast<std::int64_t>(available));
}

// taken must not be longer than count; what it leaves of the region is filled with 0xFF.
void ByteBuffer::WritePadded(std::span<const std::uint8_t> taken, std::int32_t count) {
    const std::span<std::uint8_t> region = Content().WriteInPlace(static_cast<std::size_t>(count));
    if (!taken.empty()) {
        std::memmove(region.data(), taken.data(), taken.size());  // two buffers may share an array
    }
    std::fill(region.begin() + static_cast<std::ptrdiff_t>(taken.size()), region.end(),
              std::uint8_t{0xFF});
}

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void ByteBuffer::WriteReverseInt(std::int32_t value) {
    ByteOrder::StoreLittle(value, Content().WriteInPlace(4).data());
}

// Reverses whatever it is given, so a value comes out big-endian only if its bytes arrive least
// significant first.
void ByteBuffer::WriteBigEndian(std::span<const std::uint8_t> bytes) {
    const engine::ByteArray reversed(bytes.rbegin(), bytes.rend());
    Write(reversed);
}

// Writes at the limit and puts the position back whether or not the write succeeds, so a reader in
// the middle of the buffer is not disturbed.
void ByteBuffer::Append(std::span<const std::uint8_t> source) {
    engine::MemoryStream& content = Content();
    const std::int64_t position = content.Position();
    content.Position(content.Length());
    try {
        content.Write(source);
    } catch (...) {
        content.Position(position);
        throw;
    }
    content.Position(position);
}

void ByteBuffer::Append(std::span<const std::uint8_t> source, std::int32_t offset,
                        std::int32_t length) {
    Append(Slice(source, offset, length));
}

engine::ByteArray ByteBuffer::ReadBytes(std::int32_t count) {
    if (count < 0) {
        throw std::out_of_range("Cannot read " + std::to_string(count) + " bytes");
    }
    // Filled with 0xFF beforehand, so bytes that Read does not supply keep that value, the same
    // padding as in WritePadded.
    engine::ByteArray bytes(static_cast<std::size_t>(count), 0xFF);
    Read(bytes);
    return bytes;
}

// The bound is the array, not the limit. In an array of 16 bytes the last index for 4 bytes is 12;
// a count above the array's size makes the bound negative, so every index is refused.
std::span<std::uint8_t> ByteBuffer::At(std::int64_t index, std::int64_t count) {
    const std::span<std::uint8_t> array = Content().GetBuffer();
    if (index < 0 || index > static_cast<std::int64_t>(array.size()) - count) {
        throw std::out_of_range("Index " + std::to_string(index) + " with " +
                                std::to_string(count) + " bytes is outside the array of " +
                                std::to_string(array.size()) + " bytes");
    }
    return array.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
}

// Most significant byte first, unlike the indexed Put overloads: 1 is stored as 00 00 00 01 here
// and as 01 00 00 00 there. The position stays where it is.
void ByteBuffer::PutInt(std::int32_t index, std::int32_t value) {
    ByteOrder::StoreBig(value, At(index, 4).data());
}

void ByteBuffer::Put(std::int32_t index, std::uint32_t value) {
    ByteOrder::StoreLittle(value, At(index, 4).data());
}

void ByteBuffer::Put(std::int32_t index, std::uint16_t value) {
    ByteOrder::StoreLittle(value, At(index, 2).data());
}

void ByteBuffer::WriteBytes(std::int32_t index, std::span<const std::uint8_t> bytes) {
    const std::span<std::uint8_t> target = At(index, static_cast<std::int64_t>(bytes.size()));
    // An empty span may hold a null pointer, which memmove does not allow even for a size of 0.
    if (!bytes.empty()) {
        std::memmove(target.data(), bytes.data(), bytes.size());
    }
}

// Unlike the other indexed writers, this also moves the position on by the number of bytes. The
// reversed copy is complete before the target is touched, so bytes may overlap it.
void ByteBuffer::WriteBigEndian(std::int32_t index, std::span<const std::uint8_t> bytes) {
    const engine::ByteArray reversed(bytes.rbegin(), bytes.rend());
    const std::span<std::uint8_t> target = At(index, static_cast<std::int64_t>(bytes.size()));
    std::copy(reversed.begin(), reversed.end(), target.begin());
    engine::MemoryStream& content = Content();
    content.Position(content.Position() + static_cast<std::int64_t>(bytes.size()));
}

// Answers the number of bytes moved, held to what input has left, so no padding is written: 10
// left with a maximum of 4 moves 4.
std::int32_t ByteBuffer::Put(ByteBuffer& output, ByteBuffer& input, std::int32_t numBytesMax) {
    const std::int32_t count = std::max(std::min(input.Remaining(), numBytesMax), 0);
    output.Transfer(input, count);
    return count;
}

// Writes everything from the start up to the limit, whatever the position. The bytes go to a
// neighbouring ".partial" file that is renamed at the end, so a failed write does not leave file
// half written.
void ByteBuffer::Dump(const std::filesystem::path& file) const {
    const std::span<const std::uint8_t> content =
        std::span(Content().GetBuffer()).first(static_cast<std::size_t>(Length()));
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        // Closed before the test because buffered bytes may fail only when they are flushed. A
        // failed open shows up in the same test.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error("Cannot write the buffer to " + file.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw std::runtime_error("Cannot write the buffer to " + file.string() + ": " +
                                 error.message());
    }
}

// A second call finds no stream and does nothing.
void ByteBuffer::Close() {
    if (_stream) {
        _stream->Close();
        _stream.reset();
    }
}

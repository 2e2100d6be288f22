#pragma once
// A byte buffer in the manner of network buffers: a position, a limit (the content's length) and
// a bookmark, with flip, rewind and compact. Multi-byte integers are big-endian unless an
// operation says otherwise. It wraps an in-memory stream and is itself a stream.
//
// Relative reads past the limit read each missing byte as 0xFF. Absolute operations index the
// underlying array (capacity bytes) and throw std::out_of_range outside it. A disposed buffer
// throws engine::ObjectDisposedError.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "framework/codec/ByteOrder.h"
#include "platform/stream.h"

class ByteBuffer : public engine::Stream {
  public:
    explicit ByteBuffer(engine::MemoryStream stream) : _stream(std::move(stream)) {}
    ByteBuffer(ByteBuffer&&) = default;
    ByteBuffer& operator=(ByteBuffer&&) = default;

    // A growable buffer of capacity zero bytes: limit capacity, position 0.
    static ByteBuffer Allocate(std::int32_t capacity);
    // A fixed-size buffer over array, which must outlive it: limit the array's length.
    static ByteBuffer Wrap(std::span<std::uint8_t> array);
    // A fixed-size buffer over the whole array with limit offset + length, position offset.
    static ByteBuffer Wrap(std::span<std::uint8_t> array, std::int32_t offset, std::int32_t length);

    // A flag for callers; no operation consults it.
    bool AutoExpand() const { return _autoExpand; }
    void AutoExpand(bool value) { _autoExpand = value; }

    std::int32_t Capacity() const { return Content().Capacity(); }
    std::int64_t Limit() const { return Content().Length(); }
    // Grows the content with zero bytes or cuts it.
    void Limit(std::int64_t value) { Content().SetLength(value); }
    std::int32_t Remaining() const { return static_cast<std::int32_t>(Limit() - Position()); }
    bool HasRemaining() const { return Remaining() > 0; }

    std::int64_t Bookmark() const { return _bookmark; }
    std::int64_t Mark();
    void ClearBookmark() { _bookmark = -1; }
    // Back to the bookmark; nothing without one.
    void Reset();
    // Empties the content: bookmark none, position 0, limit 0.
    void Clear();
    // Ready to read what was written: bookmark none, limit = position, position 0.
    void Flip();
    void Rewind();
    // Moves the bytes from the position to the limit to the front.
    void Compact();
    void Skip(std::int64_t size);

    // Relative writes, at the position; in a growable buffer the limit grows when they pass it.
    void Put(std::uint8_t value) { WriteByte(value); }
    void Put(std::span<const std::uint8_t> source) { Write(source); }
    void Put(std::span<const std::uint8_t> source, std::int32_t offset, std::int32_t length) {
        Write(source, offset, length);
    }
    void Fill(std::uint8_t value, std::int32_t count);
    // Every remaining byte of source, moving both positions.
    void Put(ByteBuffer& source);
    // count bytes read from source; each one past its end is written as 0xFF.
    void Put(ByteBuffer& source, std::int32_t count);
    void WriteMediumInt(std::int32_t value) { WriteBig(value, 3); }
    void WriteInt(std::int32_t value) { WriteBig(value, 4); }
    void WriteReverseInt(std::int32_t value);
    void PutShort(std::int16_t value) { WriteBig(value, 2); }
    void PutInt(std::int32_t value) { WriteBig(value, 4); }
    // bytes in reverse order (the last first), at the position.
    void WriteBigEndian(std::span<const std::uint8_t> bytes);

    // Writes at the limit, then puts the position back.
    void Append(std::span<const std::uint8_t> source);
    void Append(std::span<const std::uint8_t> source, std::int32_t offset, std::int32_t length);

    // Relative reads, at the position.
    std::uint8_t Get() { return static_cast<std::uint8_t>(ReadByte()); }
    engine::ByteArray ReadBytes(std::int32_t count);
    std::int16_t GetShort() { return ReadBig<std::int16_t>(2); }
    std::int32_t GetInt() { return ReadBig<std::int32_t>(4); }
    std::int32_t ReadUInt24() { return ReadBig<std::int32_t>(3); }
    // Big-endian like GetInt: not the inverse of WriteReverseInt.
    std::int32_t ReadReverseInt() { return ReadBig<std::int32_t>(4); }

    // Absolute access by index into the underlying array; the position and limit stay.
    std::uint8_t Get(std::int32_t index) const { return At(index, 1)[0]; }
    std::uint8_t operator[](std::int32_t index) const { return Get(index); }
    std::uint8_t& operator[](std::int32_t index) { return At(index, 1)[0]; }
    void Put(std::int32_t index, std::uint8_t value) { At(index, 1)[0] = value; }
    void PutInt(std::int32_t index, std::int32_t value);
    // Little-endian, unlike PutInt.
    void Put(std::int32_t index, std::uint32_t value);
    void Put(std::int32_t index, std::uint16_t value);
    void WriteBytes(std::int32_t index, std::span<const std::uint8_t> bytes);
    // bytes in reverse order at index, then the position moves on by their count.
    void WriteBigEndian(std::int32_t index, std::span<const std::uint8_t> bytes);

    // A copy of the content.
    engine::ByteArray ToArray() const { return Content().ToArray(); }
    // The underlying array itself, valid until the buffer grows.
    std::span<std::uint8_t> GetBuffer() { return Content().GetBuffer(); }
    // Copies min(input.Remaining(), numBytesMax) bytes from input to output; returns the count.
    static std::int32_t Put(ByteBuffer& output, ByteBuffer& input, std::int32_t numBytesMax);
    // Writes the content to file, replacing it whole or leaving it as it was on failure.
    void Dump(const std::filesystem::path& file) const;

    // The wrapped stream's operations. Setting the position turns a bookmark beyond it into 0.
    using Stream::Read;
    using Stream::Write;
    bool CanRead() const override { return _stream && _stream->CanRead(); }
    bool CanSeek() const override { return _stream && _stream->CanSeek(); }
    bool CanWrite() const override { return _stream && _stream->CanWrite(); }
    std::int64_t Length() const override { return Content().Length(); }
    std::int64_t Position() const override { return Content().Position(); }
    void Position(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> destination) override {
        return Content().Read(destination);
    }
    std::int32_t ReadByte() override { return Content().ReadByte(); }
    void Write(std::span<const std::uint8_t> source) override { Content().Write(source); }
    void WriteByte(std::uint8_t value) override { Content().WriteByte(value); }
    std::int64_t Seek(std::int64_t offset, engine::SeekOrigin origin) override {
        return Content().Seek(offset, origin);
    }
    void SetLength(std::int64_t value) override { Content().SetLength(value); }
    void Flush() override { Content().Flush(); }
    // Disposal: closes the wrapped stream and forgets it.
    void Close() override;

  private:
    engine::MemoryStream& Content() {
        if (!_stream) [[unlikely]] {
            ThrowDisposed();
        }
        return *_stream;
    }
    const engine::MemoryStream& Content() const { return const_cast<ByteBuffer*>(this)->Content(); }
    [[noreturn]] static void ThrowDisposed();
    // count bytes of the underlying array from index, or std::out_of_range.
    std::span<std::uint8_t> At(std::int64_t index, std::int64_t count);
    std::span<const std::uint8_t> At(std::int64_t index, std::int64_t count) const {
        return const_cast<ByteBuffer*>(this)->At(index, count);
    }
    // Moves count bytes of source (0xFF past its end) to this buffer's position.
    void Transfer(ByteBuffer& source, std::int32_t count);
    // Writes taken then 0xFF up to count bytes, all or nothing.
    void WritePadded(std::span<const std::uint8_t> taken, std::int32_t count);

    template <std::integral T>
    void WriteBig(T value, std::size_t size) {
        ByteOrder::StoreBig(value, Content().WriteInPlace(size).data(), size);
    }
    template <std::integral T>
    T ReadBig(std::size_t size) {
        std::array<std::uint8_t, sizeof(T)> bytes;
        bytes.fill(0xFF);
        Content().Read(std::span(bytes.data(), size));
        return ByteOrder::LoadBig<T>(bytes.data(), size);
    }

    std::optional<engine::MemoryStream> _stream;
    bool _autoExpand = false;
    std::int64_t _bookmark = -1;
};

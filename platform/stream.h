#pragma once
// Byte streams: the abstract stream and the in-memory stream that the binary codecs build on.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine {

using ByteArray = std::vector<std::uint8_t>;

// An operation on a stream that has been closed.
class ObjectDisposedError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

enum class SeekOrigin { Begin, Current, End };

// A sequence of bytes with a position. Reads and writes start at the position and move it.
class Stream {
  public:
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void Position(std::int64_t value) = 0;

    // Reads up to destination.size() bytes; returns how many it read, 0 at the end.
    virtual std::int32_t Read(std::span<std::uint8_t> destination) = 0;
    // The next byte, or -1 at the end.
    virtual std::int32_t ReadByte() = 0;
    virtual void Write(std::span<const std::uint8_t> source) = 0;
    virtual void WriteByte(std::uint8_t value) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(std::int64_t value) = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    void Dispose() { Close(); }

    // The block forms over part of an array: count bytes from offset.
    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
        return Read(Slice(buffer, offset, count));
    }
    void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
        Write(Slice(buffer, offset, count));
    }

    // The part [offset, offset + count) of span, or std::out_of_range when it is not inside.
    template <class Byte>
    static std::span<Byte> Slice(std::span<Byte> span, std::int64_t offset, std::int64_t count) {
        if (offset < 0 || count < 0 || offset + count > static_cast<std::int64_t>(span.size())) {
            ThrowOutsideArray(offset, count, span.size());
        }
        return span.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    }

  protected:
    Stream() = default;
    Stream(Stream&&) = default;
    Stream& operator=(Stream&&) = default;

  private:
    [[noreturn]] static void ThrowOutsideArray(std::int64_t offset, std::int64_t count,
                                               std::size_t size);
};

// A stream over bytes in memory. Built empty (or with a capacity) it grows as it is written;
// built over a caller's array it reads and overwrites that array in place, which must outlive
// it, and a write past the array's end fails before anything of that write is stored.
class MemoryStream : public Stream {
  public:
    static constexpr std::int64_t kMaxLength = std::numeric_limits<std::int32_t>::max();

    MemoryStream() = default;
    explicit MemoryStream(std::int32_t capacity);
    explicit MemoryStream(std::span<std::uint8_t> buffer);
    MemoryStream(MemoryStream&& other) noexcept;
    MemoryStream& operator=(MemoryStream&& other) noexcept;

    using Stream::Read;
    using Stream::Write;

    bool CanRead() const override { return open_; }
    bool CanSeek() const override { return open_; }
    bool CanWrite() const override { return open_; }
    bool Expandable() const { return expandable_; }

    std::int64_t Length() const override {
        EnsureOpen();
        return length_;
    }
    std::int64_t Position() const override {
        EnsureOpen();
        return position_;
    }
    void Position(std::int64_t value) override;
    // The size of the underlying array.
    std::int32_t Capacity() const {
        EnsureOpen();
        return static_cast<std::int32_t>(buffer_.size());
    }

    std::int32_t Read(std::span<std::uint8_t> destination) final {
        EnsureOpen();
        if (length_ - position_ < static_cast<std::int64_t>(destination.size())) [[unlikely]] {
            return ReadRest(destination);
        }
        if (!destination.empty()) {  // a whole read: its size is often known where it is inlined
            std::memcpy(destination.data(), buffer_.data() + position_, destination.size());
        }
        position_ += static_cast<std::int64_t>(destination.size());
        return static_cast<std::int32_t>(destination.size());
    }
    std::int32_t ReadByte() final {
        EnsureOpen();
        if (position_ >= length_) {
            return -1;
        }
        return buffer_[static_cast<std::size_t>(position_++)];
    }
    void Write(std::span<const std::uint8_t> source) final {
        if (source.empty()) {
            return;
        }
        if (LiesInBuffer(source)) [[unlikely]] {
            WriteOwnBytes(source);
            return;
        }
        std::memcpy(WriteInPlace(source.size()).data(), source.data(), source.size());
    }
    void WriteByte(std::uint8_t value) final { WriteInPlace(1)[0] = value; }

    // Makes room for count bytes at the position as a write of them would (growing, or failing
    // on a fixed stream before anything changes), moves the position past them and returns them
    // for the caller to fill. The span is valid until the next write or length change.
    std::span<std::uint8_t> WriteInPlace(std::size_t count) {
        const auto start = static_cast<std::size_t>(position_);
        if (!open_ || position_ > length_ || count > buffer_.size() - start) [[unlikely]] {
            PrepareSlowWrite(count);
        }
        position_ += static_cast<std::int64_t>(count);
        length_ = std::max(length_, position_);
        return buffer_.subspan(start, count);
    }

    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    void Flush() override { EnsureOpen(); }
    // Reads and writes fail from now on; ToArray and GetBuffer still give the bytes.
    void Close() override { open_ = false; }

    // A copy of the content: the bytes from 0 to the length.
    ByteArray ToArray() const;
    // The whole underlying array (capacity bytes), valid until the stream grows.
    std::span<std::uint8_t> GetBuffer() { return buffer_; }
    std::span<const std::uint8_t> GetBuffer() const { return buffer_; }

  private:
    void EnsureOpen() const {
        if (!open_) [[unlikely]] {
            ThrowClosed();
        }
    }
    [[noreturn]] static void ThrowClosed();
    // A read that reaches the end: what is left, or nothing past it.
    std::int32_t ReadRest(std::span<std::uint8_t> destination);
    bool LiesInBuffer(std::span<const std::uint8_t> bytes) const {
        const std::less<const std::uint8_t*> before;
        return !buffer_.empty() && !before(bytes.data(), buffer_.data()) &&
               before(bytes.data(), buffer_.data() + buffer_.size());
    }
    // Writes bytes taken from this stream's own array, which growing would free.
    void WriteOwnBytes(std::span<const std::uint8_t> bytes);
    // Checks a write that leaves the fast path, grows the array and zeroes any gap between the
    // length and the position.
    void PrepareSlowWrite(std::size_t count);
    // Grows a growable stream's array to hold at least needed bytes; fails on a fixed one.
    void EnsureCapacity(std::int64_t needed);

    ByteArray owned_;                 // the array of a growable stream
    std::span<std::uint8_t> buffer_;  // the underlying array: owned_ or the caller's
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
    bool expandable_ = true;
    bool open_ = true;
};

}  // namespace engine

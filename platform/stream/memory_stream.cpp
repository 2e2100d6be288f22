/*
 * Implements what the inline reads and writes of the in-memory stream fall back on, along with
 * moves, seeking and length changes. The position may lie past the length, and bytes between
 * length and capacity may be stale, so whatever extends the length over them zeroes them first.
 * Growth goes through EnsureCapacity, which runs before length or position change, so a failure
 * leaves both as they were.
 */
#include <string>
#include <utility>

#include "platform/stream.h"

namespace engine {

namespace {

constexpr std::int64_t kMinimumGrowth = 256;

void CheckInRange(std::int64_t value, const char* what) {
    if (value < 0 || value > MemoryStream::kMaxLength) {
        throw std::out_of_range(std::string(what) + " must be from 0 to " +
                                std::to_string(MemoryStream::kMaxLength) + ", got " +
                                std::to_string(value));
    }
}

}  // namespace

void Stream::ThrowOutsideArray(std::int64_t offset, std::int64_t count, std::size_t size) {
    throw std::out_of_range("The range of " + std::to_string(count) + " bytes from offset " +
                            std::to_string(offset) + " is outside an array of " +
                            std::to_string(size) + " bytes");
}

// The capacity is only room made in advance: the length stays 0 and the stream can still grow past
// it.
MemoryStream::MemoryStream(std::int32_t capacity) {
    CheckInRange(capacity, "A stream's capacity");
    owned_.resize(static_cast<std::size_t>(capacity));
    buffer_ = owned_;
}

MemoryStream::MemoryStream(std::span<std::uint8_t> buffer)
    : buffer_(buffer), length_(static_cast<std::int64_t>(buffer.size())), expandable_(false) {
    CheckInRange(length_, "A stream's array size");
}

// Moving a vector keeps its array in place, so the span taken from other still points at the right
// bytes. The source is left empty, without a view of an array it no longer owns.
MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : owned_(std::move(other.owned_)),
      buffer_(std::exchange(other.buffer_, {})),
      length_(std::exchange(other.length_, 0)),
      position_(std::exchange(other.position_, 0)),
      expandable_(other.expandable_),
      open_(other.open_) {}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
    if (this != &other) {
        owned_ = std::move(other.owned_);
        buffer_ = std::exchange(other.buffer_, {});
        length_ = std::exchange(other.length_, 0);
        position_ = std::exchange(other.position_, 0);
        expandable_ = other.expandable_;
        open_ = other.open_;
    }
    return *this;
}

void MemoryStream::ThrowClosed() {
    throw ObjectDisposedError("Cannot access a closed stream");
}

void MemoryStream::Position(std::int64_t value) {
    EnsureOpen();
    CheckInRange(value, "A stream's position");
    position_ = value;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    EnsureOpen();
    const std::int64_t base = origin == SeekOrigin::Begin     ? 0
                              : origin == SeekOrigin::Current ? position_
                                                              : length_;
    // Base is from 0 to kMaxLength, so comparing offset with a difference cannot overflow as base
    // + offset could. With base 10, an offset of -10 gives 0 and -11 throws.
    if (offset < -base) {
        throw std::out_of_range("Cannot seek before the beginning of the stream");
    }
    if (offset > kMaxLength - base) {
        throw std::out_of_range("Cannot seek past " + std::to_string(kMaxLength) + " bytes");
    }
    position_ = base + offset;
    return position_;
}

void MemoryStream::SetLength(std::int64_t value) {
    EnsureOpen();
    CheckInRange(value, "A stream's length");
    EnsureCapacity(value);
    if (value > length_) {
        // Shrinking leaves old bytes behind: a length cut from 10 to 4 and then set to 8 must show
        // zeros at 4 to 7.
        std::fill(buffer_.begin() + length_, buffer_.begin() + value, std::uint8_t{0});
    }
    length_ = value;
    position_ = std::min(position_, value);
}

ByteArray MemoryStream::ToArray() const {
    return ByteArray(buffer_.begin(), buffer_.begin() + length_);
}

std::int32_t MemoryStream::ReadRest(std::span<std::uint8_t> destination) {
    const std::int64_t available = length_ - position_;
    // Negative when the position was set past the length; it then stays where it is.
    if (available <= 0) {
        return 0;
    }
    std::memcpy(destination.data(), buffer_.data() + position_,
                static_cast<std::size_t>(available));
    position_ = length_;
    return static_cast<std::int32_t>(available);
}

void MemoryStream::WriteOwnBytes(std::span<const std::uint8_t> bytes) {
    // The copy lies outside the stream's array, so this Write takes the ordinary path and does not
    // come back here.
    const ByteArray copy(bytes.begin(), bytes.end());
    Write(copy);
}

void MemoryStream::PrepareSlowWrite(std::size_t count) {
    EnsureOpen();
    // The count is capped at kMaxLength + 1 so that the cast cannot turn negative, and a capped
    // count still fails at any position.
    if (static_cast<std::int64_t>(std::min<std::size_t>(count, kMaxLength + 1)) >
        kMaxLength - position_) {
        throw std::length_error("A stream cannot hold more than " + std::to_string(kMaxLength) +
                                " bytes");
    }
    EnsureCapacity(position_ + static_cast<std::int64_t>(count));
    // With length 4 and position 10, a write of 2 bytes zeroes 4 to 9 here and the caller fills 10
    // and 11.
    if (position_ > length_) {
        std::fill(buffer_.begin() + length_, buffer_.begin() + position_, std::uint8_t{0});
    }
}

void MemoryStream::EnsureCapacity(std::int64_t needed) {
    const auto capacity = static_cast<std::int64_t>(buffer_.size());
    if (needed <= capacity) {
        return;
    }
    if (!expandable_) {
        throw std::length_error("The stream over a fixed array of " + std::to_string(capacity) +
                                " bytes cannot grow to " + std::to_string(needed) + " bytes");
    }
    // Doubling keeps repeated small writes cheap: needing 1 byte from empty gives 256, needing 257
    // then gives 512, and needing 2000 gives 2000. Callers keep needed within kMaxLength, so the
    // cap never cuts below it.
    const std::int64_t grown =
        std::min(std::max({needed, kMinimumGrowth, 2 * capacity}), kMaxLength);
    owned_.resize(static_cast<std::size_t>(grown));
    // Resizing may move the array, so the view must be taken again.
    buffer_ = owned_;
}

}  // namespace engine

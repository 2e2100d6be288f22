#pragma once
// The system's binary reader and writer: typed items at the position of an in-memory stream.
// Numbers are little-endian on every processor, booleans one byte, strings UTF-8 behind an
// unsigned 16-bit byte count. Reads past the end count the missing bytes as zero.

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/codec/ByteOrder.h"
#include "platform/stream.h"

class MemoryStreamHelper : public engine::MemoryStream {
  public:
    // The most UTF-8 bytes a string item can hold.
    static constexpr std::size_t kMaxStringBytes = 0xFFFF;

    // Empty and growable.
    MemoryStreamHelper() = default;
    // Over buffer, in place and of fixed size; buffer must outlive the stream.
    explicit MemoryStreamHelper(std::span<std::uint8_t> buffer) : MemoryStream(buffer) {}

    std::int16_t ReadShort() { return ReadNumber<std::int16_t>(); }
    std::uint16_t ReadUShort() { return ReadNumber<std::uint16_t>(); }
    std::int32_t ReadInt() { return ReadNumber<std::int32_t>(); }
    std::uint32_t ReadUInt() { return ReadNumber<std::uint32_t>(); }
    std::int64_t ReadLong() { return ReadNumber<std::int64_t>(); }
    std::uint64_t ReadULong() { return ReadNumber<std::uint64_t>(); }
    float ReadFloat() { return std::bit_cast<float>(ReadNumber<std::uint32_t>()); }
    double ReadDouble() { return std::bit_cast<double>(ReadNumber<std::uint64_t>()); }
    // True only for the byte 1; any other byte, and the end of the stream, read as false.
    bool ReadBool() { return ReadByte() == 1; }
    // Ill-formed UTF-8 reads as U+FFFD; bytes missing at the end read as NUL characters.
    std::string ReadUTF8String();

    void WriteShort(std::int16_t value) { WriteNumber(value); }
    void WriteUShort(std::uint16_t value) { WriteNumber(value); }
    void WriteInt(std::int32_t value) { WriteNumber(value); }
    void WriteUInt(std::uint32_t value) { WriteNumber(value); }
    void WriteLong(std::int64_t value) { WriteNumber(value); }
    void WriteULong(std::uint64_t value) { WriteNumber(value); }
    void WriteFloat(float value) { WriteNumber(std::bit_cast<std::uint32_t>(value)); }
    void WriteDouble(double value) { WriteNumber(std::bit_cast<std::uint64_t>(value)); }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    // Ill-formed UTF-8 in text is written as U+FFFD. A text of more than kMaxStringBytes bytes
    // throws std::out_of_range and writes nothing; so does a string that does not fit a fixed
    // stream (std::length_error): the count is never written without its bytes.
    void WriteUTF8String(std::string_view text);
    // A null text is the caller's error (std::invalid_argument).
    void WriteUTF8String(const char* text);

  private:
    template <std::integral T>
    T ReadNumber() {
        std::array<std::uint8_t, sizeof(T)> bytes{};
        Read(bytes);
        return ByteOrder::LoadLittle<T>(bytes.data());
    }
    template <std::integral T>
    void WriteNumber(T value) {
        ByteOrder::StoreLittle(value, WriteInPlace(sizeof(T)).data());
    }
    void WriteCounted(std::string_view bytes);
};

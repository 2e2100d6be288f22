/*
 * The counted string item, in both directions: a 16-bit byte count, then the bytes. Text is made
 * well-formed before WriteCounted measures it, so the count describes the bytes stored.
 */
#include "framework/codec/MemoryStreamHelper.h"

#include <cstring>
#include <stdexcept>

#include "framework/codec/Utf8Text.h"

std::string MemoryStreamHelper::ReadUTF8String() {
    std::string text(ReadUShort(), '\0');
    Read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    return Utf8Text::Repaired(std::move(text));
}

void MemoryStreamHelper::WriteUTF8String(std::string_view text) {
    if (Utf8Text::IsValid(text)) {
        WriteCounted(text);
    } else {
        // Repair can lengthen the text, since U+FFFD takes three bytes, so the size limit applies
        // to the repaired form.
        WriteCounted(Utf8Text::Repaired(text));
    }
}

void MemoryStreamHelper::WriteUTF8String(const char* text) {
    if (text == nullptr) {
        throw std::invalid_argument("WriteUTF8String was given no string");
    }
    WriteUTF8String(std::string_view(text));
}

void MemoryStreamHelper::WriteCounted(std::string_view bytes) {
    if (bytes.size() > kMaxStringBytes) {
        throw std::out_of_range("字符串超出范围");
    }
    // Count and bytes are claimed together: "abc" takes 5 bytes, 03 00 61 62 63.
    const std::span<std::uint8_t> item = WriteInPlace(2 + bytes.size());
    ByteOrder::StoreLittle(static_cast<std::uint16_t>(bytes.size()), item.data());
    // An empty view may hold a null pointer, which memcpy must not receive.
    if (!bytes.empty()) {
        std::memcpy(item.data() + 2, bytes.data(), bytes.size());
    }
}

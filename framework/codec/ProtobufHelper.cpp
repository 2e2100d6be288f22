/*
 * Encoding measures a message, then writes it into exactly that much space. Decoding settles which
 * bytes to read, creates the message by type name and hands both to Merge, where parsing, the
 * required-field check and the hook follow in that order. A failure on the way destroys the new
 * message, so callers by name never receive a partial one.
 */
#include "framework/codec/ProtobufHelper.h"

#include <limits>
#include <string>

#include "framework/codec/MessageRegistry.h"

namespace {

// ByteSizeLong also caches the sizes that SerializeWithCachedSizesToArray relies on, so this must
// run before each serialisation, with no change to the message in between.
std::size_t EncodedSize(const google::protobuf::MessageLite& message) {
    const std::size_t size = message.ByteSizeLong();
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("A " + message.GetTypeName() + " message of " +
                                std::to_string(size) + " bytes is too large to encode");
    }
    return size;
}

}  // namespace

engine::ByteArray ProtobufHelper::ToBytes(const google::protobuf::MessageLite& message) {
    engine::ByteArray bytes(EncodedSize(message));
    message.SerializeWithCachedSizesToArray(bytes.data());
    return bytes;
}

void ProtobufHelper::ToStream(const google::protobuf::MessageLite& message,
                              engine::MemoryStream& stream) {
    // Measured before space is claimed, so an oversized message throws with the stream untouched.
    const std::size_t size = EncodedSize(message);
    message.SerializeWithCachedSizesToArray(stream.WriteInPlace(size).data());
}

std::unique_ptr<google::protobuf::Message> ProtobufHelper::FromBytes(
    std::string_view type, std::span<const std::uint8_t> bytes, std::int32_t index,
    std::int32_t count) {
    // The range is checked first: a bad range is reported even if the type name is unknown too.
    const std::span<const std::uint8_t> range = Range(bytes, index, count);
    std::unique_ptr<google::protobuf::Message> message = MessageRegistry::Instance().New(type);
    Merge(*message, range);
    return message;
}

std::unique_ptr<google::protobuf::Message> ProtobufHelper::FromStream(
    std::string_view type, const engine::MemoryStream& stream) {
    const std::span<const std::uint8_t> unread = Unread(stream);
    std::unique_ptr<google::protobuf::Message> message = MessageRegistry::Instance().New(type);
    Merge(*message, unread);
    return message;
}

std::span<const std::uint8_t> ProtobufHelper::Unread(const engine::MemoryStream& stream) {
    const std::int64_t position = stream.Position();
    const std::int64_t length = stream.Length();
    // Without this test, a position past the end would give a negative difference, which the cast
    // turns into a huge size. Position 4 of length 10 gives the 6 bytes from index 4.
    if (position >= length) {
        return {};
    }
    return stream.GetBuffer().subspan(static_cast<std::size_t>(position),
                                      static_cast<std::size_t>(length - position));
}

void ProtobufHelper::Merge(google::protobuf::MessageLite& message,
                           std::span<const std::uint8_t> bytes) {
    const google::protobuf::StringPiece input(reinterpret_cast<const char*>(bytes.data()),
                                              bytes.size());
    // kMergePartial keeps the fields already set and lets missing required fields pass, so that
    // malformed bytes and an incomplete message get separate errors.
    if (!message.ParseFrom<google::protobuf::MessageLite::kMergePartial>(input)) {
        throw InvalidProtocolBufferError("The bytes are not a valid " + message.GetTypeName() +
                                         " message");
    }
    if (!message.IsInitialized()) {
        throw InvalidProtocolBufferError(
            "The " + message.GetTypeName() +
            " message is missing required fields: " + message.InitializationErrorString());
    }
    // If the hook throws, the merged fields stay in the message.
    MessageRegistry::Instance().EndInit(message);
}

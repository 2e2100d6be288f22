#pragma once
// Protocol Buffers messages to bytes and back, with no framing of their own: a message's bytes
// are exactly its encoding. Every parse merges into the message, checks that required fields
// are set, then runs the type's end-of-initialisation hook (MessageRegistry).

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

#include <google/protobuf/message.h>

#include "platform/stream.h"

// The bytes are not a valid encoding of the message type. A message merged into may already
// hold the fields read before the fault; its hook has not run.
class InvalidProtocolBufferError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <class T>
concept ProtobufMessage = std::derived_from<T, google::protobuf::MessageLite>;

class ProtobufHelper {
  public:
    static engine::ByteArray ToBytes(const google::protobuf::MessageLite& message);
    // The encoding, written into stream at its position.
    static void ToStream(const google::protobuf::MessageLite& message,
                         engine::MemoryStream& stream);

    // A new T from count bytes of bytes from index; std::out_of_range when they are not all
    // inside bytes.
    template <ProtobufMessage T>
    static T FromBytes(std::span<const std::uint8_t> bytes, std::int32_t index,
                       std::int32_t count) {
        T message;
        Merge(message, Range(bytes, index, count));
        return message;
    }
    // A new message of the type named type (see MessageRegistry::New).
    static std::unique_ptr<google::protobuf::Message> FromBytes(std::string_view type,
                                                                std::span<const std::uint8_t> bytes,
                                                                std::int32_t index,
                                                                std::int32_t count);
    // Merges into instance: set fields stay unless the bytes set them again, repeated fields
    // are appended to.
    template <ProtobufMessage T>
    static T& FromBytes(T& instance, std::span<const std::uint8_t> bytes, std::int32_t index,
                        std::int32_t count) {
        Merge(instance, Range(bytes, index, count));
        return instance;
    }

    // The stream forms parse the bytes from the stream's position to its end, straight from its
    // array, and leave the position where it was.
    template <ProtobufMessage T>
    static T FromStream(const engine::MemoryStream& stream) {
        T message;
        Merge(message, Unread(stream));
        return message;
    }
    static std::unique_ptr<google::protobuf::Message> FromStream(
        std::string_view type, const engine::MemoryStream& stream);
    template <ProtobufMessage T>
    static T& FromStream(T& instance, const engine::MemoryStream& stream) {
        Merge(instance, Unread(stream));
        return instance;
    }

  private:
    static std::span<const std::uint8_t> Range(std::span<const std::uint8_t> bytes,
                                               std::int32_t index, std::int32_t count) {
        return engine::Stream::Slice(bytes, index, count);
    }
    static std::span<const std::uint8_t> Unread(const engine::MemoryStream& stream);
    static void Merge(google::protobuf::MessageLite& message, std::span<const std::uint8_t> bytes);
};

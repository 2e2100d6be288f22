// Parses the input as messages through ProtobufHelper: by type, by name and merged into an
// instance. A parse either fails with InvalidProtocolBufferError or gives a message whose
// encoding parses back to the same encoding.

#include <cstdlib>

#include <google/protobuf/stubs/logging.h>

#include "framework/codec/ProtobufHelper.h"
#include "framework/codec/test_messages.pb.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <class T>
void ParseAndReencode(std::span<const std::uint8_t> bytes) {
    const auto count = static_cast<std::int32_t>(bytes.size());
    T parsed;
    try {
        parsed = ProtobufHelper::FromBytes<T>(bytes, 0, count);
    } catch (const InvalidProtocolBufferError&) {
        return;
    }
    const engine::ByteArray encoded = ProtobufHelper::ToBytes(parsed);
    const T again =
        ProtobufHelper::FromBytes<T>(encoded, 0, static_cast<std::int32_t>(encoded.size()));
    Check(ProtobufHelper::ToBytes(again) == encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        google::protobuf::SetLogHandler(nullptr);  // invalid UTF-8 is reported, not logged
        return true;
    }();
    (void)quiet;
    const std::span<const std::uint8_t> bytes(data, size);
    ParseAndReencode<codec_test::Item>(bytes);
    ParseAndReencode<codec_test::Checked>(bytes);

    // By name and into an instance that already holds fields, from an offset.
    const std::int32_t offset = size > 0 ? data[0] % static_cast<std::int32_t>(size) : 0;
    const auto rest = static_cast<std::int32_t>(size) - offset;
    try {
        ProtobufHelper::FromBytes("codec_test.Item", bytes, offset, rest);
    } catch (const InvalidProtocolBufferError&) {
    }
    codec_test::Item instance;
    instance.set_id(1);
    instance.add_values(2);
    try {
        ProtobufHelper::FromBytes(instance, bytes, offset, rest);
        ProtobufHelper::FromBytes(instance, bytes, offset, rest);
    } catch (const InvalidProtocolBufferError&) {
    }
    return 0;
}

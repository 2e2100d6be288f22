/*
 * Tests the way ProtobufHelper moves messages between objects, byte arrays and streams. Expected
 * messages are written in protobuf text format and compared field by field, while a few encodings
 * are spelled out in hex. Parsing either makes a new message, by C++ type or by registered name,
 * or merges into an instance the caller supplies. MessageRegistry holds a hook per type that runs
 * after a successful parse, and the fixture installs one for Checked to see when it runs and when
 * it must not.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include "framework/codec/MessageRegistry.h"
#include "framework/codec/ProtobufHelper.h"
#include "framework/codec/test_messages.pb.h"
#include "support/hex.h"

using codec_test::Checked;
using codec_test::Item;
using engine::ByteArray;
using test::Hex;

namespace {

// A text that does not parse fails the running test but does not stop it, so the caller still
// receives an Item, perhaps only partly filled.
Item ItemFrom(const char* text) {
    Item item;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &item)) << text;
    return item;
}

ByteArray BytesOf(const char* text) {
    return ProtobufHelper::ToBytes(ItemFrom(text));
}

// Compares the fields through MessageDifferencer, so a failure concerns the message's content and
// not its byte encoding.
MATCHER_P(EqualsMessage, text, "") {
    return google::protobuf::util::MessageDifferencer::Equals(arg, ItemFrom(text));
}

// Checked finishes itself after every parse; the fixture counts the hook's runs.
class ProtobufHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The registry is shared by the whole process and the lambda captures this fixture, so the
        // hook must not outlive the test. TearDown clears it for that reason.
        MessageRegistry::Instance().SetEndInit<Checked>([this](Checked& message) {
            ++hookRuns;
            message.set_doubled(2 * message.value());
        });
    }
    void TearDown() override { MessageRegistry::Instance().SetEndInit<Checked>(nullptr); }

    int hookRuns = 0;
};

}  // namespace

TEST_F(ProtobufHelperTest, ToBytesIsExactlyTheEncoding) {
    EXPECT_TRUE(ProtobufHelper::ToBytes(Item()).empty());
    const Item item = ItemFrom("id: 150 name: \"ID\" values: [1, 2]");
    // Field 1 has tag 08, and 150 becomes the varint 96 01: the low seven bits are 22 with the
    // continuation bit set, then 1 * 128. Field 2 is tag 12, length 2 and the text; field 3 is tag
    // 1A with its two numbers packed behind one length.
    EXPECT_EQ(test::ToHex(ProtobufHelper::ToBytes(item)), "08 96 01 12 02 49 44 1A 02 01 02");

    engine::MemoryStream stream;
    // A byte already in the stream shows that ToStream appends at the position and adds no length
    // of its own in front.
    stream.WriteByte(0xEE);
    ProtobufHelper::ToStream(item, stream);
    EXPECT_EQ(test::ToHex(stream.ToArray()), "EE 08 96 01 12 02 49 44 1A 02 01 02");
    EXPECT_EQ(stream.Position(), stream.Length());

    // The encoding takes 11 bytes and the array holds 4. The position must stay at 0, so a message
    // that does not fit does not move the stream.
    ByteArray small(4);
    engine::MemoryStream fixed(small);
    EXPECT_THROW(ProtobufHelper::ToStream(item, fixed), std::length_error);
    EXPECT_EQ(fixed.Position(), 0);
}

TEST_F(ProtobufHelperTest, FromBytesMakesTheNamedTypeAndRunsItsHook) {
    const ByteArray none;
    // Zero bytes are a valid encoding of a message with nothing set, so this parse succeeds and
    // the hook runs.
    const auto empty = ProtobufHelper::FromBytes("codec_test.Checked", none, 0, 0);
    EXPECT_EQ(empty->GetDescriptor()->full_name(), "codec_test.Checked");
    EXPECT_EQ(hookRuns, 1);

    Checked checked;
    checked.set_value(21);
    const ByteArray bytes = ProtobufHelper::ToBytes(checked);
    const auto named = ProtobufHelper::FromBytes("codec_test.Checked", bytes, 0,
                                                 static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(dynamic_cast<const Checked&>(*named).doubled(), 42);
    // The count of 2 is the whole encoding, 08 15, for the value 21. This is the third successful
    // parse, which makes hookRuns 3 below.
    const Checked typed = ProtobufHelper::FromBytes<Checked>(bytes, 0, 2);
    EXPECT_EQ(typed.doubled(), 42);
    EXPECT_EQ(hookRuns, 3);

    EXPECT_THROW(ProtobufHelper::FromBytes("codec_test.Missing", bytes, 0, 0),
                 std::invalid_argument);
}

TEST_F(ProtobufHelperTest, FromBytesReadsOnlyTheGivenRange) {
    ByteArray framed = Hex("AA BB");
    const ByteArray body = BytesOf("id: 7");
    framed.insert(framed.end(), body.begin(), body.end());
    framed.push_back(0xFF);  // not part of the message
    EXPECT_THAT(ProtobufHelper::FromBytes<Item>(framed, 2, 2), EqualsMessage("id: 7"));

    // framed has 5 bytes: AA BB 08 07 FF. The pair {4, 2} would end at 6, and {6, 0} starts beyond
    // the end, so it is refused although it asks for nothing.
    const std::pair<std::int32_t, std::int32_t> outside[] = {{-1, 1}, {0, -1}, {4, 2}, {6, 0}};
    for (const auto& [index, count] : outside) {
        EXPECT_THROW(ProtobufHelper::FromBytes<Checked>(framed, index, count), std::out_of_range)
            << index << "+" << count;
    }
    EXPECT_EQ(hookRuns, 0);
}

TEST_F(ProtobufHelperTest, FromStreamParsesFromThePositionAndLeavesIt) {
    engine::MemoryStream stream;
    stream.Write(Hex("00 00 00 09"));
    ProtobufHelper::ToStream(ItemFrom("id: 9 name: \"after the header\""), stream);
    // Skips the four header bytes. FromStream reads from here to the end but does not advance the
    // position, so the later calls in this test parse the same message again without rewinding.
    stream.Position(4);
    EXPECT_THAT(ProtobufHelper::FromStream<Item>(stream),
                EqualsMessage("id: 9 name: \"after the header\""));
    EXPECT_EQ(stream.Position(), 4);

    Item instance = ItemFrom("values: 1");
    ProtobufHelper::FromStream(instance, stream);
    EXPECT_THAT(instance, EqualsMessage("id: 9 name: \"after the header\" values: 1"));
    const auto named = ProtobufHelper::FromStream("codec_test.Item", stream);
    EXPECT_EQ(named->ShortDebugString(), "id: 9 name: \"after the header\"");

    // A position beyond the end leaves nothing to read, which counts as an empty message and not
    // as an error.
    stream.Position(stream.Length() + 3);
    EXPECT_THAT(ProtobufHelper::FromStream<Item>(stream), EqualsMessage(""));
}

TEST_F(ProtobufHelperTest, MergingIntoAnInstanceKeepsWhatTheBytesDoNotSet) {
    struct Case {
        const char* before;
        const char* bytes;
        const char* after;
    };
    // Merging follows protobuf's rules: a scalar that is present replaces the old one, repeated
    // fields are appended, and a single nested message is merged field by field. That is why child
    // keeps id 1 while its values grow from [5] to [5, 6].
    const Case cases[] = {
        {"id: 1 name: \"kept\"", "id: 2", "id: 2 name: \"kept\""},
        {"values: 1", "values: 1", "values: [1, 1]"},
        {"child { id: 1 values: 5 }", "child { name: \"n\" values: 6 }",
         "child { id: 1 name: \"n\" values: [5, 6] }"},
        {"children { id: 1 }", "children { id: 2 }", "children { id: 1 } children { id: 2 }"},
        {"id: 3", "", "id: 3"},
        {"name: \"x\"", "id: 0", "name: \"x\""},  // a zero scalar is not on the wire in proto3
    };
    for (const Case& c : cases) {
        Item instance = ItemFrom(c.before);
        const ByteArray bytes = BytesOf(c.bytes);
        Item& merged =
            ProtobufHelper::FromBytes(instance, bytes, 0, static_cast<std::int32_t>(bytes.size()));
        EXPECT_EQ(&merged, &instance);
        EXPECT_THAT(instance, EqualsMessage(c.after)) << c.before << " + " << c.bytes;
    }

    // Parsing the same bytes twice into one instance is not idempotent for repeated fields. A
    // caller that reuses an instance has to clear it first if it wants only the new content.
    Item twice;
    const ByteArray one = BytesOf("values: 4");
    ProtobufHelper::FromBytes(twice, one, 0, static_cast<std::int32_t>(one.size()));
    ProtobufHelper::FromBytes(twice, one, 0, static_cast<std::int32_t>(one.size()));
    EXPECT_EQ(twice.values_size(), 2);
}

TEST_F(ProtobufHelperTest, BytesThatAreNotTheTypesEncodingRaiseAParseError) {
    struct Case {
        const char* bytes;
        const char* type;
    };
    const Case invalid[] = {
        {"08", "codec_test.Checked"},                                   // a varint cut short
        {"08 FF FF FF FF FF FF FF FF FF FF 01", "codec_test.Checked"},  // an eleven-byte varint
        {"12 05 41 42", "codec_test.Checked"},  // a length that runs past the end
        {"00 01", "codec_test.Checked"},        // field number 0
        {"0F 01", "codec_test.Checked"},        // wire type 7
        {"0C", "codec_test.Checked"},           // an end-group with no group
        {"2A 02 08", "codec_test.Checked"},     // an unknown field cut short
        {"12 01 FF", "codec_test.Item"},        // a string that is not UTF-8
        {"2A 01 08", "codec_test.Item"},        // a nested message whose field is cut short
    };
    for (const Case& c : invalid) {
        const ByteArray input = Hex(c.bytes);
        EXPECT_THROW(
            ProtobufHelper::FromBytes(c.type, input, 0, static_cast<std::int32_t>(input.size())),
            InvalidProtocolBufferError)
            << c.type << ": " << c.bytes;
    }
    EXPECT_EQ(hookRuns, 0);

    // What came before the fault stays merged; the hook does not run.
    Checked instance;
    // 08 05 is a complete field that sets value to 5; 10 is the tag of the next field with its
    // varint missing. The parse therefore fails after the first field is already stored.
    const ByteArray partial = Hex("08 05 10");
    EXPECT_THROW(ProtobufHelper::FromBytes(instance, partial, 0, 3), InvalidProtocolBufferError);
    EXPECT_EQ(instance.value(), 5);
    EXPECT_EQ(instance.doubled(), 0);
    EXPECT_EQ(hookRuns, 0);
}

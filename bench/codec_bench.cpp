// The codecs against their peers in the same run: items written and read back through
// MemoryStreamHelper and ByteBuffer against memcpy of the same bytes, and ProtobufHelper against
// calling the Protocol Buffers library directly on the same messages. Prints the ratios.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "framework/codec/ByteBuffer.h"
#include "framework/codec/MemoryStreamHelper.h"
#include "framework/codec/ProtobufHelper.h"
#include "framework/codec/test_messages.pb.h"

namespace {

// At four bytes each, a pass over the integers moves 4,000,000 bytes out and the same number back.
constexpr std::size_t kInts = 1'000'000;
constexpr std::size_t kStrings = 100'000;

const std::vector<std::int32_t>& Ints() {
    // Built on the first call and shared afterwards. The benchmarks fetch the reference before
    // their loop, so building the data stays out of the timings.
    static const std::vector<std::int32_t> ints = [] {
        std::vector<std::int32_t> values(kInts);
        for (std::size_t i = 0; i < kInts; ++i) {
            // The cast keeps the low 32 bits of the product. The multiplier is odd, so no two
            // indices give the same value, and signs and magnitudes are mixed: index 0 gives 0 and
            // index 1 gives -1640531535.
            values[i] = static_cast<std::int32_t>(i * 2654435761u);
        }
        return values;
    }();
    return ints;
}

const std::vector<std::string>& Strings() {
    static const std::vector<std::string> strings = [] {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < kStrings; ++i) {
            // Lengths run from 6 bytes ("item_0") to 10 ("item_99999"), far below what a 16-bit
            // count can hold.
            values.push_back("item_" + std::to_string(i));
        }
        return values;
    }();
    return strings;
}

// The strings as the helpers lay them out: a 16-bit count, then the bytes.
engine::ByteArray StringBytes() {
    // MemoryStreamHelper itself produces the bytes, so the memcpy peers work on the volume a
    // helper really writes: 988,890 bytes of text plus two for each of the 100,000 counts,
    // 1,188,890 in all.
    MemoryStreamHelper stream;
    for (const std::string& text : Strings()) {
        stream.WriteUTF8String(text);
    }
    return stream.ToArray();
}

// The floor for the integer codecs: two block copies with no work per item. All buffers are
// allocated before the loop, so only the copying is timed.
void IntsMemcpy(benchmark::State& state) {
    const std::vector<std::int32_t>& ints = Ints();
    engine::ByteArray bytes(kInts * 4);
    std::vector<std::int32_t> back(kInts);
    for (auto _ : state) {
        std::memcpy(bytes.data(), ints.data(), bytes.size());
        // Makes the compiler treat the first copy as observed. Without it the two copies could be
        // merged or the intermediate one dropped.
        benchmark::ClobberMemory();
        std::memcpy(back.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(back.data());
    }
}

void IntsMemoryStreamHelper(benchmark::State& state) {
    const std::vector<std::int32_t>& ints = Ints();
    std::vector<std::int32_t> back(kInts);
    MemoryStreamHelper stream;
    for (auto _ : state) {
        // The stream outlives the iterations, so its old content is discarded first. Otherwise the
        // passes would not all write the same million items from an empty stream.
        stream.SetLength(0);
        for (const std::int32_t value : ints) {
            stream.WriteInt(value);
        }
        // Writing leaves the position behind the last item; reading has to start from the first.
        stream.Position(0);
        for (std::int32_t& value : back) {
            value = stream.ReadInt();
        }
        benchmark::DoNotOptimize(back.data());
    }
}

void IntsByteBuffer(benchmark::State& state) {
    const std::vector<std::int32_t>& ints = Ints();
    std::vector<std::int32_t> back(kInts);
    // Created once with a requested size of 0 and reused by every pass, so making the buffer
    // object is not timed, while any growth the writes cause is.
    ByteBuffer buffer = ByteBuffer::Allocate(0);
    for (auto _ : state) {
        buffer.Clear();
        for (const std::int32_t value : ints) {
            buffer.WriteInt(value);
        }
        // Switches from writing to reading. The order Clear, write, Flip, read has to be kept,
        // because the reads must cover just what this pass wrote.
        buffer.Flip();
        for (std::int32_t& value : back) {
            value = buffer.GetInt();
        }
        benchmark::DoNotOptimize(back.data());
    }
}

// Copies the whole encoded block at once and builds no strings, so it shows the cost of moving the
// bytes alone. StringsMemcpyPerItem is the closer match for the helpers' work.
void StringsMemcpy(benchmark::State& state) {
    const engine::ByteArray source = StringBytes();
    engine::ByteArray bytes(source.size());
    engine::ByteArray back(source.size());
    for (auto _ : state) {
        std::memcpy(bytes.data(), source.data(), bytes.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(back.data());
    }
}

// memcpy per string, into the same layout and back into strings: the helpers' work without them.
void StringsMemcpyPerItem(benchmark::State& state) {
    const std::vector<std::string>& strings = Strings();
    // The loop below writes through a bare pointer without a bounds check. It relies on this size
    // being the sum of 2 plus the length over all the strings, so a change to the layout here must
    // match the one in StringBytes.
    engine::ByteArray bytes(StringBytes().size());
    std::vector<std::string> back(kStrings);
    for (auto _ : state) {
        std::uint8_t* out = bytes.data();
        for (const std::string& text : strings) {
            const auto count = static_cast<std::uint16_t>(text.size());
            // The records are packed, so a count can fall on an odd address: "item_10" takes 2 + 7
            // = 9 bytes and shifts what follows. Copying with memcpy avoids a misaligned access,
            // and the count is read back in the same native byte order.
            std::memcpy(out, &count, 2);
            std::memcpy(out + 2, text.data(), count);
            out += 2 + count;
        }
        const std::uint8_t* in = bytes.data();
        for (std::string& text : back) {
            std::uint16_t count;
            std::memcpy(&count, in, 2);
            // Assigning into the existing string lets later passes reuse whatever storage it
            // already has.
            text.assign(reinterpret_cast<const char*>(in + 2), count);
            in += 2 + count;
        }
        benchmark::DoNotOptimize(back.data());
    }
}

void StringsMemoryStreamHelper(benchmark::State& state) {
    const std::vector<std::string>& strings = Strings();
    std::vector<std::string> back(kStrings);
    MemoryStreamHelper stream;
    for (auto _ : state) {
        stream.SetLength(0);
        for (const std::string& text : strings) {
            stream.WriteUTF8String(text);
        }
        stream.Position(0);
        for (std::string& text : back) {
            // Each read returns a string that replaces the old element, so producing that result
            // is part of the measured cost.
            text = stream.ReadUTF8String();
        }
        benchmark::DoNotOptimize(back.data());
    }
}

void StringsByteBuffer(benchmark::State& state) {
    const std::vector<std::string>& strings = Strings();
    std::vector<std::string> back(kStrings);
    ByteBuffer buffer = ByteBuffer::Allocate(0);
    for (auto _ : state) {
        buffer.Clear();
        for (const std::string& text : strings) {
            // The count goes through a signed 16-bit value and is turned back to unsigned on
            // reading. A length of 40,000 would travel as -25,536 and come back as 40,000.
            buffer.PutShort(static_cast<std::int16_t>(text.size()));
            buffer.Put(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        }
        buffer.Flip();
        for (std::string& text : back) {
            // The string must have its final length before Read, since the span built from it
            // tells Read how many bytes to take.
            text.resize(static_cast<std::uint16_t>(buffer.GetShort()));
            buffer.Read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
        }
        benchmark::DoNotOptimize(back.data());
    }
}

// One message shared by both sides of each protobuf pair: scalars, a text, a repeated field, a
// single child and three repeated children, so nested messages are exercised as well.
const codec_test::Item& Message() {
    static const codec_test::Item item = [] {
        codec_test::Item message;
        message.set_id(123456);
        message.set_name("a player's inventory slot");
        for (int i = 0; i < 10; ++i) {
            message.add_values(i * 1000);
        }
        message.mutable_child()->set_id(7);
        for (int i = 0; i < 3; ++i) {
            codec_test::Item* child = message.add_children();
            child->set_id(i);
            child->set_name("child " + std::to_string(i));
            child->add_values(i);
        }
        return message;
    }();
    return item;
}

void ToBytesLibrary(benchmark::State& state) {
    for (auto _ : state) {
        // Message() is called inside the loop here and in ToBytesHelper, so its small check for
        // the initialised static weighs on both alike.
        benchmark::DoNotOptimize(Message().SerializeAsString());
    }
}

void ToBytesHelper(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProtobufHelper::ToBytes(Message()));
    }
}

void FromBytesLibrary(benchmark::State& state) {
    const std::string bytes = Message().SerializeAsString();
    for (auto _ : state) {
        // A new message for each pass, so its construction and destruction are timed along with
        // the parsing. Reusing one would let it keep storage from the pass before.
        codec_test::Item message;
        benchmark::DoNotOptimize(
            message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
        benchmark::DoNotOptimize(message);
    }
}

void FromBytesHelper(benchmark::State& state) {
    const engine::ByteArray bytes = ProtobufHelper::ToBytes(Message());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProtobufHelper::FromBytes<codec_test::Item>(
            bytes, 0, static_cast<std::int32_t>(bytes.size())));
    }
}

void FromBytesByNameLibrary(benchmark::State& state) {
    const std::string bytes = Message().SerializeAsString();
    for (auto _ : state) {
        // The lookup by name stays in the loop because a caller who has just the name pays for it
        // on each call. It finds the type because Item's generated code is linked into this
        // program.
        const google::protobuf::Descriptor* descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
                "codec_test.Item");
        // New() hands ownership to the caller, so the unique_ptr frees the message at the end of
        // each pass.
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
        benchmark::DoNotOptimize(
            message->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
        benchmark::DoNotOptimize(message);
    }
}

void FromBytesByNameHelper(benchmark::State& state) {
    const engine::ByteArray bytes = ProtobufHelper::ToBytes(Message());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProtobufHelper::FromBytes(
            "codec_test.Item", bytes, 0, static_cast<std::int32_t>(bytes.size())));
    }
}

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keeps the usual console table; the loop below merely records figures on the side.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips aggregate rows such as means and medians. If a benchmark is repeated under one
            // name, its last run is the one kept.
            if (run.run_type == Run::RT_Iteration) {
                // The figure is in the run's own time unit: milliseconds for the integer and
                // string benchmarks, nanoseconds for the message ones. Dividing two entries is
                // meaningful when both use the same unit.
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> seconds;
};

}  // namespace

// The function's name becomes the key in the reporter's map, so renaming a benchmark means
// changing the matching ratio call in main too.
BENCHMARK(IntsMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(IntsMemoryStreamHelper)->Unit(benchmark::kMillisecond);
BENCHMARK(IntsByteBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(StringsMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(StringsMemcpyPerItem)->Unit(benchmark::kMillisecond);
BENCHMARK(StringsMemoryStreamHelper)->Unit(benchmark::kMillisecond);
BENCHMARK(StringsByteBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(ToBytesLibrary);
BENCHMARK(ToBytesHelper);
BENCHMARK(FromBytesLibrary);
BENCHMARK(FromBytesHelper);
BENCHMARK(FromBytesByNameLibrary);
BENCHMARK(FromBytesByNameHelper);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* subject, const char* peer) {
        // A benchmark filter on the command line can leave out either side; the pair is then
        // skipped. The check also stops operator[] from inserting a zero for a missing name.
        if (reporter.seconds.contains(subject) && reporter.seconds.contains(peer)) {
            std::printf("%-26s / %-22s = %6.2f\n", subject, peer,
                        reporter.seconds[subject] / reporter.seconds[peer]);
        }
    };
    std::printf("\nRatios (time per run, lower is better; 1.00 is the peer's speed):\n");
    ratio("IntsMemoryStreamHelper", "IntsMemcpy");
    ratio("IntsByteBuffer", "IntsMemcpy");
    ratio("StringsMemoryStreamHelper", "StringsMemcpy");
    ratio("StringsByteBuffer", "StringsMemcpy");
    // The string helpers are compared a second time, now with the peer that also handles counts
    // and strings one by one.
    ratio("StringsMemoryStreamHelper", "StringsMemcpyPerItem");
    ratio("StringsByteBuffer", "StringsMemcpyPerItem");
    ratio("ToBytesHelper", "ToBytesLibrary");
    ratio("FromBytesHelper", "FromBytesLibrary");
    ratio("FromBytesByNameHelper", "FromBytesByNameLibrary");
    benchmark::Shutdown();
    return 0;
}

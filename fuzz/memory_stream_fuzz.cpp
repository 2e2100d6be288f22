// Drives MemoryStreamHelper, growable or over a fixed array, with reads, writes and moves
// chosen by the input. Expected errors are fine; anything else, a mismatch between a write and
// its read-back, or text that is not well-formed UTF-8 is a finding.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/codec/MemoryStreamHelper.h"
#include "framework/codec/Utf8Text.h"

namespace {

// Aborts instead of throwing, so that a failed check cannot be caught by the handlers around the
// steps and pass for an expected error.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Writes an item at the position, then reads it back from there.
template <class Write, class Read>
void RoundTrip(MemoryStreamHelper& stream, Write write, Read read) {
    // Both values are taken before the write, since a refused write must leave the position and
    // the length exactly as they were.
    const std::int64_t start = stream.Position();
    const std::int64_t length = stream.Length();
    try {
        // Only std::length_error counts as a refused write here. Any other exception leaves
        // RoundTrip, and the caller decides whether it was expected.
        write();
    } catch (const std::length_error&) {
        Check(stream.Position() == start && stream.Length() == length);  // nothing stored
        return;
    }
    const std::int64_t end = stream.Position();
    // Reading starts where the write started and must stop where the write stopped, so an item
    // whose reader and writer disagree on its size is caught even if its value matches.
    stream.Position(start);
    read();
    Check(stream.Position() == end);
}

// Runs one operation picked by the input. Errors that a case does not handle itself go to the loop
// in the entry point. When the input runs out, the provider returns the low end of a range, so a
// step that has begun can still finish.
void Step(FuzzedDataProvider& input, MemoryStreamHelper& stream) {
    switch (input.ConsumeIntegralInRange(0, 13)) {
        case 0: {
            const auto value = input.ConsumeIntegral<std::int16_t>();
            RoundTrip(
                stream, [&] { stream.WriteShort(value); },
                [&] { Check(stream.ReadShort() == value); });
            break;
        }
        case 1: {
            const auto value = input.ConsumeIntegral<std::uint32_t>();
            RoundTrip(
                stream, [&] { stream.WriteUInt(value); },
                [&] { Check(stream.ReadUInt() == value); });
            break;
        }
        case 2: {
            const auto value = input.ConsumeIntegral<std::int64_t>();
            RoundTrip(
                stream, [&] { stream.WriteLong(value); },
                [&] { Check(stream.ReadLong() == value); });
            break;
        }
        case 3: {
            const auto value = input.ConsumeFloatingPoint<double>();
            // NaN is unequal to itself, so the second half of the condition lets a NaN pass
            // without comparing what was read.
            RoundTrip(
                stream, [&] { stream.WriteDouble(value); },
                [&] { Check(stream.ReadDouble() == value || value != value); });
            break;
        }
        case 4: {
            const bool value = input.ConsumeBool();
            RoundTrip(
                stream, [&] { stream.WriteBool(value); },
                [&] { Check(stream.ReadBool() == value); });
            break;
        }
        case 5: {
            const std::string text = input.ConsumeRandomLengthString(300);
            // The text may be ill-formed, so the read-back is compared with its repaired form. A
            // std::out_of_range is accepted only if that form is over the limit, and the length
            // must then be unchanged.
            const std::int64_t length = stream.Length();
            try {
                RoundTrip(
                    stream, [&] { stream.WriteUTF8String(text); },
                    [&] { Check(stream.ReadUTF8String() == Utf8Text::Repaired(text)); });
            } catch (const std::out_of_range&) {
                Check(Utf8Text::Repaired(text).size() > MemoryStreamHelper::kMaxStringBytes);
                Check(stream.Length() == length);
            }
            break;
        }
        case 6: {  // a long text, near the count's limit; rare, as it is slow
            // 8 of the 256 byte values go on, about one in 32. The length test stops further long
            // texts once the stream is past 200000 bytes.
            if (input.ConsumeIntegral<std::uint8_t>() >= 8 || stream.Length() > 200000) {
                break;
            }
            // One byte is repeated throughout, so a value of 0x80 or more makes the whole text
            // ill-formed. The limit is therefore checked against the repaired size, not this
            // count.
            const std::string text(input.ConsumeIntegralInRange<std::size_t>(65000, 66000),
                                   static_cast<char>(input.ConsumeIntegral<std::uint8_t>()));
            try {
                stream.WriteUTF8String(text);
            } catch (const std::out_of_range&) {
                Check(Utf8Text::Repaired(text).size() > MemoryStreamHelper::kMaxStringBytes);
            } catch (const std::length_error&) {
            }
            break;
        }
        case 7: {
            // A move may have put the position past the end already, so the bound is the larger of
            // the two: from 1024 in a stream of 10 bytes, the read may end at 1024 but not beyond.
            const std::int64_t before = stream.Position();
            const std::string text = stream.ReadUTF8String();
            Check(Utf8Text::IsValid(text));
            Check(stream.Position() <= std::max(before, stream.Length()));
            break;
        }
        case 8:
            // The values are dropped, as nothing is known about the bytes at this position. The
            // first read that throws skips the rest.
            stream.ReadInt();
            stream.ReadFloat();
            stream.ReadULong();
            stream.ReadUShort();
            break;
        case 9: {
            // The block may be empty, and a count smaller than the block is accepted.
            std::vector<std::uint8_t> block(input.ConsumeIntegralInRange<std::size_t>(0, 64));
            const std::int32_t read = stream.Read(block);
            Check(read >= 0 && static_cast<std::size_t>(read) <= block.size());
            break;
        }
        case 10:
            stream.Position(input.ConsumeIntegralInRange<std::int64_t>(0, 1024));
            break;
        case 11:
            // Offsets of both signs are tried from three origins, so targets before the start and
            // past the end both occur.
            stream.Seek(input.ConsumeIntegralInRange<std::int64_t>(-1024, 1024),
                        static_cast<engine::SeekOrigin>(input.ConsumeIntegralInRange(0, 2)));
            break;
        case 12:
            stream.SetLength(input.ConsumeIntegralInRange<std::int64_t>(0, 2048));
            break;
        // Choice 13 lands here. The bytes can be fewer than the size drawn when the input is
        // nearly used up.
        default: {
            const std::vector<std::uint8_t> bytes =
                input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
            stream.Write(bytes);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool fixed = input.ConsumeBool();
    std::vector<std::uint8_t> array =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 256));
    MemoryStreamHelper growable;
    MemoryStreamHelper overArray(array);
    MemoryStreamHelper& stream = fixed ? overArray : growable;
    // The growable stream is given the same starting bytes and rewound, so that its first reads
    // have something to find.
    if (!fixed) {
        stream.Write(array);
        stream.Position(0);
    }
    // Each step takes at least the byte that picks its operation, so the loop ends.
    while (input.remaining_bytes() > 0) {
        try {
            Step(input, stream);
        } catch (const std::out_of_range&) {
        } catch (const std::length_error&) {
        }
        // Checked after refused steps as well, since an error must not leave the length above the
        // capacity.
        Check(stream.Length() <= stream.Capacity());
    }
    Check(stream.ToArray().size() == static_cast<std::size_t>(stream.Length()));
    return 0;
}

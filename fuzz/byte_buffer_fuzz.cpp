// Drives two ByteBuffers (growable or over fixed arrays) with every kind of operation chosen by
// the input, including copies between them and into themselves. Range and size errors are
// expected; anything else, or a buffer whose content and limit disagree, is a finding.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "framework/codec/ByteBuffer.h"

namespace {

// Aborts instead of throwing, so no catch block below can swallow a failed check, and unlike
// assert it works in every build type.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The caller owns array because a wrapped buffer works over it. Wrap ranges are drawn from -2 to
// 70 while the array holds at most 64 bytes, so bad values occur on both sides.
ByteBuffer Make(FuzzedDataProvider& input, std::vector<std::uint8_t>& array) {
    array = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return ByteBuffer::Allocate(input.ConsumeIntegralInRange(0, 64));
        case 1:
            return ByteBuffer::Wrap(array);
        default:
            return ByteBuffer::Wrap(array, input.ConsumeIntegralInRange(-2, 70),
                                    input.ConsumeIntegralInRange(-2, 70));
    }
}

// Performs one operation on buffer, with other as the possible second party. Exceptions pass to
// the caller, which decides which ones are acceptable.
void Step(FuzzedDataProvider& input, ByteBuffer& buffer, ByteBuffer& other) {
    const auto index = [&] { return input.ConsumeIntegralInRange(-2, 70); };
    const auto bytes = [&] {
        return input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    };
    // Copies between and into the buffers can double their content each time; they stop once
    // a buffer is large, so that every input stays fast.
    const bool roomy = buffer.Limit() < 4096 && other.Limit() < 4096;
    // The upper bound must match the switch: 0 to 29 have their own case and 30 reaches default. A
    // new case needs a higher bound, and one that can multiply content belongs in the check below.
    const int operation = input.ConsumeIntegralInRange(0, 30);
    if (!roomy && (operation == 4 || operation == 5 || operation >= 29)) {
        return;
    }
    switch (operation) {
        case 0:
            buffer.Put(input.ConsumeIntegral<std::uint8_t>());
            break;
        case 1:
            buffer.Put(bytes());
            break;
        case 2:
            buffer.Put(bytes(), index(), index());
            break;
        case 3:
            buffer.Fill(input.ConsumeIntegral<std::uint8_t>(), index());
            break;
        case 4:
            // Choosing buffer makes source and destination the same object.
            buffer.Put(input.ConsumeBool() ? other : buffer);
            break;
        case 5:
            buffer.Put(input.ConsumeBool() ? other : buffer, index());
            break;
        case 6:
            buffer.WriteMediumInt(input.ConsumeIntegral<std::int32_t>());
            break;
        case 7:
            buffer.WriteInt(input.ConsumeIntegral<std::int32_t>());
            break;
        case 8:
            buffer.WriteReverseInt(input.ConsumeIntegral<std::int32_t>());
            break;
        case 9:
            buffer.PutShort(input.ConsumeIntegral<std::int16_t>());
            break;
        case 10:
            buffer.WriteBigEndian(bytes());
            break;
        case 11:
            buffer.Append(bytes());
            break;
        case 12:
            buffer.Get();
            break;
        case 13:
            // The largest count index can draw is 70, so a longer result means more was returned
            // than asked for.
            Check(buffer.ReadBytes(index()).size() <= 70);
            break;
        case 14:
            buffer.GetShort(), buffer.GetInt();
            break;
        case 15:
            // The three bytes must not be sign-extended: FF FF FF has to read as 16777215, not -1.
            Check(buffer.ReadUInt24() >= 0);
            break;
        case 16:
            buffer.Get(index());
            break;
        case 17:
            buffer.PutInt(index(), input.ConsumeIntegral<std::int32_t>());
            break;
        case 18:
            buffer.Put(index(), input.ConsumeIntegral<std::uint32_t>());
            break;
        case 19:
            buffer.Put(index(), input.ConsumeIntegral<std::uint16_t>());
            break;
        case 20:
            buffer.WriteBytes(index(), bytes());
            break;
        case 21:
            buffer.WriteBigEndian(index(), bytes());
            break;
        case 22:
            buffer.Mark();
            break;
        case 23:
            buffer.Reset();
            break;
        case 24:
            input.ConsumeBool() ? buffer.Flip() : buffer.Rewind();
            break;
        case 25:
            buffer.Compact();
            break;
        case 26:
            buffer.Position(index());
            break;
        case 27:
            buffer.Skip(index());
            break;
        case 28:
            buffer.Limit(index());
            break;
        case 29:
            ByteBuffer::Put(buffer, other, index());
            break;
        default: {
            // A write from the buffer's own array, which growing would move.
            const std::span<std::uint8_t> own = buffer.GetBuffer();
            // first requires a count within the span, hence the minimum; the cap of 40 also keeps
            // each such write small.
            buffer.Put(own.first(std::min<std::size_t>(own.size(), 40)));
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Declared before the buffers and outside the try block, so the arrays outlive any buffer
    // wrapped around them.
    std::vector<std::uint8_t> firstArray;
    std::vector<std::uint8_t> secondArray;
    try {
        // A std::length_error from either construction is not caught, so it counts as a finding.
        ByteBuffer first = Make(input, firstArray);
        ByteBuffer second = Make(input, secondArray);
        // Each round draws at least one byte for swap, so the loop ends even if the operation
        // needs no input.
        while (input.remaining_bytes() > 0) {
            const bool swap = input.ConsumeBool();
            ByteBuffer& buffer = swap ? second : first;
            // Refusals are caught per step, so the sequence goes on and the checks below also run
            // after a failed operation: a refused call must still leave the buffer consistent.
            try {
                Step(input, buffer, swap ? first : second);
            } catch (const std::out_of_range&) {
            } catch (const std::length_error&) {
            }
            // The cast turns a negative limit into a huge number, so that fails here too.
            Check(buffer.ToArray().size() == static_cast<std::size_t>(buffer.Limit()));
            Check(buffer.Limit() <= buffer.Capacity());
            // A bookmark of -1 is accepted; anything lower, such as the -2 that index can draw, is
            // a finding.
            Check(buffer.Bookmark() >= -1);
        }
    } catch (const std::out_of_range&) {  // a Wrap range outside its array
    }
    return 0;
}

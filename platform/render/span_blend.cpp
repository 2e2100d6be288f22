#include "platform/render/span_blend.h"

namespace engine {

// Built for the wider vectors too where the processor has them; the loader picks one.
__attribute__((target_clones("avx2", "default"))) void SpanBlender::BlendBytes(
    std::uint8_t* pixels, std::size_t bytes, const std::uint16_t* shares, std::uint16_t keep) {
    // A copy on the stack, which no store to the pixels can change, so the loop vectorises.
    std::uint16_t add[kBlock];
    std::memcpy(add, shares, sizeof add);
    std::size_t i = 0;
    for (; i + kBlock <= bytes; i += kBlock) {
        std::uint8_t* block = pixels + i;
        for (std::size_t j = 0; j < kBlock; ++j) {
            const auto sum = static_cast<std::uint16_t>(block[j] * keep + add[j]);
            block[j] = static_cast<std::uint8_t>(sum >> 8);
        }
    }
    for (std::size_t j = 0; i < bytes; ++i, ++j) {
        const auto sum = static_cast<std::uint16_t>(pixels[i] * keep + add[j]);
        pixels[i] = static_cast<std::uint8_t>(sum >> 8);
    }
}

}  // namespace engine

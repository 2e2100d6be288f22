#include "platform/render/span_blend.h"

namespace engine {

namespace {

// The blend's loop, built once for each instruction set below.
[[gnu::always_inline]] inline void BlendLoop(std::uint8_t* pixels, std::size_t bytes,
                                             const std::uint16_t* shares, std::uint16_t keep) {
    constexpr std::size_t kBlock = SpanBlender::kBlock;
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

#if defined(__x86_64__)
// With the wider vectors, where the processor has them.
[[gnu::target("avx2")]] void BlendLoopWide(std::uint8_t* pixels, std::size_t bytes,
                                           const std::uint16_t* shares, std::uint16_t keep) {
    BlendLoop(pixels, bytes, shares, keep);
}
#endif

}  // namespace

void SpanBlender::BlendBytes(std::uint8_t* pixels, std::size_t bytes, const std::uint16_t* shares,
                             std::uint16_t keep) {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        BlendLoopWide(pixels, bytes, shares, keep);
        return;
    }
#endif
    BlendLoop(pixels, bytes, shares, keep);
}

}  // namespace engine

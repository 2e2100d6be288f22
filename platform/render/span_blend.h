#pragma once
// Straight-alpha colour over runs of RGBA pixels in 8-bit fixed point: an alpha from 0 to 256 and
// out = (source * alpha + target * (256 - alpha) + 128) >> 8 for every channel, alpha included
// (whose source is 255, so the target grows toward opaque). Every sum stays within 16 bits, so
// the loops run on 16-bit lanes; an opaque colour is a plain row fill.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/math.h"
#include "platform/render/rgba_image.h"

namespace engine {

// 0..1 to 0..256, rounded; NaN and anything not above 0 give 0, which draws nothing.
inline std::uint16_t FixedAlpha(float alpha) {
    if (!(alpha > 0.0f)) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::min(alpha, 1.0f) * 256.0f + 0.5f);
}

// A colour ready to blend: its channel bytes (the alpha byte 255) and its fixed-point alpha.
struct SpanColor {
    std::uint8_t rgba[4] = {0, 0, 0, 255};
    std::uint16_t alpha = 0;

    static SpanColor Of(const Color& color) {
        return {{ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b), 255},
                FixedAlpha(color.a)};
    }
};

// Sixteen pixels of one colour, made once for many fills.
struct PixelBlock {
    static constexpr std::size_t kBytes = 64;
    std::uint8_t bytes[kBytes];

    explicit PixelBlock(const std::uint8_t rgba[4]) {
        std::uint32_t pixel;
        std::memcpy(&pixel, rgba, 4);
        const std::uint64_t two = pixel * 0x0000000100000001ull;
        for (std::size_t i = 0; i < kBytes; i += 8) {
            std::memcpy(bytes + i, &two, 8);
        }
    }
};

// count pixels set to the block's colour: whole blocks, which the compiler stores as vectors,
// then the rest.
inline void FillSpan(std::uint8_t* pixels, std::size_t count, const PixelBlock& block) {
    // A copy on the stack stays in registers: no store to the pixels can change it.
    std::uint8_t colour[PixelBlock::kBytes];
    std::memcpy(colour, block.bytes, sizeof colour);
    const std::size_t bytes = count * 4;
    std::size_t i = 0;
    for (; i + PixelBlock::kBytes <= bytes; i += PixelBlock::kBytes) {
        std::memcpy(pixels + i, colour, PixelBlock::kBytes);
    }
    for (; i + 16 <= bytes; i += 16) {
        std::memcpy(pixels + i, colour, 16);
    }
    for (; i < bytes; i += 4) {
        std::memcpy(pixels + i, colour, 4);
    }
}

inline void FillSpan(std::uint8_t* pixels, std::size_t count, const std::uint8_t rgba[4]) {
    FillSpan(pixels, count, PixelBlock(rgba));
}

// A colour laid over many spans: its share of each channel, and the rounding half, for a block of
// sixteen pixels, worked out once, so the block loop has no per-channel index arithmetic.
class SpanBlender {
  public:
    explicit SpanBlender(const SpanColor& color = {}) : color_(color) {
        for (std::size_t j = 0; j < kBlock; ++j) {
            add_[j] = static_cast<std::uint16_t>(color.rgba[j % 4] * color.alpha + 128);
        }
        keep_ = static_cast<std::uint16_t>(256 - std::min<int>(color.alpha, 256));
    }

    // The colour over count pixels.
    void Blend(std::uint8_t* pixels, std::size_t count) const {
        if (color_.alpha == 0 || count == 0) {
            return;
        }
        if (color_.alpha >= 256) {
            FillSpan(pixels, count, color_.rgba);
            return;
        }
        BlendBytes(pixels, count * 4, add_, keep_);
    }

    static constexpr std::size_t kBlock = 64;
    // bytes of pixels, blocks of kBlock first, each byte b to (b * keep + add[its place]) >> 8.
    static void BlendBytes(std::uint8_t* pixels, std::size_t bytes, const std::uint16_t* add,
                           std::uint16_t keep);

  private:
    SpanColor color_;
    std::uint16_t keep_ = 256;
    std::uint16_t add_[kBlock];
};

// One pixel under a colour whose alpha is given apart (0 to 256), as a coverage mask gives it.
inline void BlendPixel(std::uint8_t* pixel, const std::uint8_t rgba[4], std::uint16_t alpha) {
    const auto keep = static_cast<std::uint16_t>(256 - alpha);
    for (int c = 0; c < 4; ++c) {
        const auto sum = static_cast<std::uint16_t>(rgba[c] * alpha + pixel[c] * keep + 128);
        pixel[c] = static_cast<std::uint8_t>(sum >> 8);
    }
}

inline void BlendPixel(std::uint8_t* pixel, const SpanColor& color) {
    BlendPixel(pixel, color.rgba, color.alpha);
}

// count pixels under one colour, each with its own alpha (0 to 256), as BlendPixel does them.
inline void BlendPixels(std::uint8_t* pixels, const std::uint16_t* alphas, std::size_t count,
                        const std::uint8_t rgba[4]) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Two pixels at a time on 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    std::uint32_t color;
    std::memcpy(&color, rgba, 4);
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i whole = _mm_set1_epi16(256);
    for (; i + 2 <= count; i += 2) {
        const __m128i pair = _mm_cvtsi32_si128(static_cast<int>(alphas[i] | (alphas[i + 1] << 16)));
        const __m128i alpha =
            _mm_unpacklo_epi64(_mm_shufflelo_epi16(pair, 0x00), _mm_shufflelo_epi16(pair, 0x55));
        std::uint8_t* at = pixels + i * 4;
        const __m128i target =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(source, alpha),
                                        _mm_mullo_epi16(target, _mm_sub_epi16(whole, alpha))),
                          half);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at),
                         _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero));
    }
#endif
    for (; i < count; ++i) {
        BlendPixel(pixels + i * 4, rgba, alphas[i]);
    }
}

}  // namespace engine

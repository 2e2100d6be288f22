/*
 * Runs blits and clears on pictures in memory. Both Blit overloads build a command for Run, which
 * checks it and then clears the target or calls Copy. Copy resamples the source to the
 * destination's size, using one Tap per column and row to choose the source pixels, and sends each
 * colour through the shader pass if there is one. ExecuteCommandBuffer checks its whole list
 * before it runs the first command.
 */
#include "platform/render/graphics.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// The source pixels a destination row or column reads, and how much of the second one.
struct Tap {
    int first = 0;
    int second = 0;
    float weight = 0;
};

// For destination pixel i of n, out of m source pixels: the one under its centre (point), or
// the two around it (bilinear; clamped at the edges).
Tap TapFor(FilterMode filter, int i, int n, int m) {
    if (filter == FilterMode::Point) {
        // (i + 0.5) * m / n rounded down, in integers: with m = 4 and n = 2, i = 0 gives 4 / 4 = 1
        // and i = 1 gives 12 / 4 = 3. As i is below n, the result stays below m.
        const int nearest = static_cast<int>((2 * static_cast<long long>(i) + 1) * m /
                                             (2 * static_cast<long long>(n)));
        return {nearest, nearest, 0};
    }
    // The halves convert from pixel index to centre and back. With m = 2 and n = 4, i = 1 gives
    // 1.5 * 2 / 4 - 0.5 = 0.25: pixels 0 and 1, with a quarter of the second. i = 0 gives -0.25,
    // which the clamp turns into 0.
    const float centre =
        (static_cast<float>(i) + 0.5f) * static_cast<float>(m) / static_cast<float>(n) - 0.5f;
    const float at = std::clamp(centre, 0.0f, static_cast<float>(m - 1));
    const int first = static_cast<int>(at);
    return {first, std::min(first + 1, m - 1), at - static_cast<float>(first)};
}

Color Mix(const Color& a, const Color& b, float t) {
    // Point taps always end here, their weight being 0.
    if (t == 0) {
        return a;
    }
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color Sample(const RgbaImage& from, const Tap& column, const Tap& row) {
    const auto at = [&](int x, int y) { return TexelColor(from.Texel(x, y)); };
    return Mix(Mix(at(column.first, row.first), at(column.second, row.first), column.weight),
               Mix(at(column.first, row.second), at(column.second, row.second), column.weight),
               row.weight);
}

// Draws into a fresh picture that replaces to's pixels at the end, so a copy onto itself reads
// only the old pixels and a pass that throws leaves to as it was.
void Copy(const Texture& source, RgbaImage& to, const ShaderPass* pass) {
    const RgbaImage& from = source.image();
    RgbaImage out;
    out.width = to.width;
    out.height = to.height;
    out.pixels.resize(to.pixels.size());
    // The column taps are the same for every row, so they are worked out once.
    std::vector<Tap> columns(static_cast<std::size_t>(to.width));
    for (int x = 0; x < to.width; ++x) {
        columns[static_cast<std::size_t>(x)] = TapFor(source.filterMode, x, to.width, from.width);
    }
    for (int y = 0; y < to.height; ++y) {
        const Tap row = TapFor(source.filterMode, y, to.height, from.height);
        for (int x = 0; x < to.width; ++x) {
            const Tap& column = columns[static_cast<std::size_t>(x)];
            // The result is then exactly one source pixel, so its four bytes are copied without a
            // trip through Color. Every point copy without a pass takes this path.
            if (pass == nullptr && column.weight == 0 && row.weight == 0) {
                std::memcpy(out.Texel(x, y), from.Texel(column.first, row.first), 4);
                continue;
            }
            const Color texel = Sample(from, column, row);
            StoreTexel(out.Texel(x, y), pass == nullptr ? texel : pass->shade(texel));
        }
    }
    to.pixels.swap(out.pixels);
}

struct Checker {
    void operator()(const BlitCommand& blit) const {
        // The source is tested first because the later messages use its name.
        if (!blit.source) {
            throw std::invalid_argument("Blit needs a source texture; it is absent");
        }
        if (!blit.dest) {
            throw std::invalid_argument("Blit of " + blit.source->name() +
                                        " needs a destination render texture; it is absent");
        }
        if (!blit.pass) {
            return;
        }
        if (!blit.material) {
            throw std::invalid_argument("Blit of " + blit.source->name() +
                                        " through a material needs one; it is absent");
        }
        // Called only for its exception when the material lacks the pass; the result is dropped.
        blit.material->GetPass(*blit.pass);
    }
    void operator()(const ClearCommand& clear) const {
        if (!clear.target) {
            throw std::invalid_argument("Clearing a render target needs one; it is absent");
        }
    }
};

}  // namespace

void Graphics::Check(const RenderCommand& command) {
    std::visit(Checker{}, command);
}

void Graphics::Run(const RenderCommand& command) {
    // Needed for recorded commands too: their handles are weak, and an earlier command's shader
    // may have run since the last check. The code below dereferences them untested.
    Check(command);
    if (const auto* clear = std::get_if<ClearCommand>(&command)) {
        clear->target->Clear(clear->color);
        return;
    }
    const auto& blit = std::get<BlitCommand>(command);
    const ShaderPass* pass = blit.pass ? &blit.material->GetPass(*blit.pass) : nullptr;
    Copy(*blit.source, blit.dest->image_, pass);
}

void Graphics::Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest) {
    Run(BlitCommand{source, dest, {}, std::nullopt});
}

void Graphics::Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest,
                    const Ref<Material>& mat, int pass) {
    Run(BlitCommand{source, dest, mat, pass});
}

void Graphics::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    const std::vector<RenderCommand>& commands = buffer.commands();
    // A separate loop, so that a command already invalid stops the buffer before any picture
    // changes. The number in the message counts from 0.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        try {
            Check(commands[i]);
        } catch (const std::logic_error& error) {
            const std::string where = "Command " + std::to_string(i) + " of command buffer '" +
                                      buffer.name + "': " + error.what();
            // std::out_of_range is itself a logic_error, so it is picked out here to keep its type
            // for the caller; other logic errors become invalid_argument.
            if (dynamic_cast<const std::out_of_range*>(&error) != nullptr) {
                throw std::out_of_range(where);
            }
            throw std::invalid_argument(where);
        }
    }
    for (const RenderCommand& command : commands) {
        // If a pass throws here, the results of the commands before it remain.
        Run(command);
    }
}

}  // namespace engine

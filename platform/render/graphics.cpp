#include "platform/render/graphics.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// The source row or column under the centre of destination pixel i of n, out of m.
int Nearest(int i, int n, int m) {
    return static_cast<int>((2 * static_cast<long long>(i) + 1) * m /
                            (2 * static_cast<long long>(n)));
}

// Draws into a fresh picture that replaces to's pixels at the end, so a copy onto itself reads
// only the old pixels and a pass that throws leaves to as it was.
void Copy(const RgbaImage& from, RgbaImage& to, const ShaderPass* pass) {
    RgbaImage out;
    out.width = to.width;
    out.height = to.height;
    out.pixels.resize(to.pixels.size());
    std::vector<int> columns(static_cast<std::size_t>(to.width));
    for (int x = 0; x < to.width; ++x) {
        columns[static_cast<std::size_t>(x)] = Nearest(x, to.width, from.width);
    }
    for (int y = 0; y < to.height; ++y) {
        const int sy = Nearest(y, to.height, from.height);
        for (int x = 0; x < to.width; ++x) {
            const std::uint8_t* texel = from.Texel(columns[static_cast<std::size_t>(x)], sy);
            if (pass == nullptr) {
                std::memcpy(out.Texel(x, y), texel, 4);
            } else {
                StoreTexel(out.Texel(x, y), pass->shade(TexelColor(texel)));
            }
        }
    }
    to.pixels.swap(out.pixels);
}

struct Checker {
    void operator()(const BlitCommand& blit) const {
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
    Check(command);
    if (const auto* clear = std::get_if<ClearCommand>(&command)) {
        clear->target->Clear(clear->color);
        return;
    }
    const auto& blit = std::get<BlitCommand>(command);
    const ShaderPass* pass = blit.pass ? &blit.material->GetPass(*blit.pass) : nullptr;
    Copy(blit.source->image(), blit.dest->image_, pass);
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
    for (std::size_t i = 0; i < commands.size(); ++i) {
        try {
            Check(commands[i]);
        } catch (const std::logic_error& error) {
            const std::string where = "Command " + std::to_string(i) + " of command buffer '" +
                                      buffer.name + "': " + error.what();
            if (dynamic_cast<const std::out_of_range*>(&error) != nullptr) {
                throw std::out_of_range(where);
            }
            throw std::invalid_argument(where);
        }
    }
    for (const RenderCommand& command : commands) {
        Run(command);
    }
}

}  // namespace engine

#pragma once
// A command buffer: copies and clears recorded now and run later, in the order recorded, by
// Graphics::ExecuteCommandBuffer. Recording holds weak handles, so a texture or material
// destroyed in between is reported when the buffer runs.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace engine {

struct BlitCommand {
    Ref<Texture> source;
    Ref<RenderTexture> dest;
    Ref<Material> material;
    std::optional<int> pass;  // none: a plain copy, without a material
};

struct ClearCommand {
    Ref<RenderTexture> target;
    Color color;
};

using RenderCommand = std::variant<BlitCommand, ClearCommand>;

class CommandBuffer {
  public:
    explicit CommandBuffer(std::string name = {}) : name(std::move(name)) {}

    std::string name;

    // Each records one command and throws, recording nothing, when it is already invalid (an
    // absent texture or material, a pass the material lacks), as Graphics would.
    void Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest);
    void Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest, const Ref<Material>& mat,
              int pass);
    void ClearRenderTarget(const Ref<RenderTexture>& target, Color color);

    // Forgets every recorded command.
    void Clear() { commands_.clear(); }
    std::size_t commandCount() const { return commands_.size(); }
    const std::vector<RenderCommand>& commands() const { return commands_; }

  private:
    void Record(RenderCommand command);
    std::vector<RenderCommand> commands_;
};

}  // namespace engine

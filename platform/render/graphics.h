#pragma once
// Copies between textures, plain or through a material's pass, and running command buffers.
// A copy covers the whole destination, scaled to it as the source's filter mode says (equal sizes
// copy exactly), and replaces the destination's pixels, alpha included; nothing is blended.

#include "platform/render/command_buffer.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace engine {

class Graphics {
  public:
    // std::invalid_argument when source or dest is absent.
    static void Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest);
    // Also std::invalid_argument when mat is absent and std::out_of_range when it has no such
    // pass. A rejected copy leaves dest as it was.
    static void Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest,
                     const Ref<Material>& mat, int pass);
    // Runs the buffer's commands in the order recorded. Every command is checked first, so a
    // buffer with a bad command changes nothing; the error names the command's position.
    static void ExecuteCommandBuffer(const CommandBuffer& buffer);

    // Throws as the copy or clear would, without running it.
    static void Check(const RenderCommand& command);

  private:
    static void Run(const RenderCommand& command);
};

}  // namespace engine

#pragma once
// Forwarders to the renderer, so the downloaded game code reaches its copies and command buffers.

#include "platform/render.h"

class HotTool {
  public:
    // Copies source into dest (scaled to its size); std::invalid_argument when either is absent.
    static void Graphics_Blit(const engine::Ref<engine::Texture>& source,
                              const engine::Ref<engine::RenderTexture>& dest);
    // The same through pass of mat; std::out_of_range when mat has no such pass.
    static void Graphics_Blit(const engine::Ref<engine::Texture>& source,
                              const engine::Ref<engine::RenderTexture>& dest,
                              const engine::Ref<engine::Material>& mat, int pass);
    // Runs the recorded commands now, in their order.
    static void Graphics_ExecuteCommandBuffer(const engine::CommandBuffer& cmd);
};

/*
 * Turns each call into a command value, has Graphics check it and appends it to the list; no
 * pixels change here.
 */
#include "platform/render/command_buffer.h"

#include "platform/render/graphics.h"

namespace engine {

void CommandBuffer::Record(RenderCommand command) {
    Graphics::Check(command);
    commands_.push_back(std::move(command));
}

void CommandBuffer::Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest) {
    // The empty pass marks a plain copy, for which the material is not looked at.
    Record(BlitCommand{source, dest, {}, std::nullopt});
}

void CommandBuffer::Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest,
                         const Ref<Material>& mat, int pass) {
    Record(BlitCommand{source, dest, mat, pass});
}

void CommandBuffer::ClearRenderTarget(const Ref<RenderTexture>& target, Color color) {
    Record(ClearCommand{target, color});
}

}  // namespace engine

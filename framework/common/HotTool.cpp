/*
 * Hands each call on to the renderer with its arguments unchanged and keeps no state; the two blit
 * overloads differ only in whether a material and one of its passes are used.
 */
#include "framework/common/HotTool.h"

void HotTool::Graphics_Blit(const engine::Ref<engine::Texture>& source,
                            const engine::Ref<engine::RenderTexture>& dest) {
    engine::Graphics::Blit(source, dest);
}

void HotTool::Graphics_Blit(const engine::Ref<engine::Texture>& source,
                            const engine::Ref<engine::RenderTexture>& dest,
                            const engine::Ref<engine::Material>& mat, int pass) {
    engine::Graphics::Blit(source, dest, mat, pass);
}

void HotTool::Graphics_ExecuteCommandBuffer(const engine::CommandBuffer& cmd) {
    engine::Graphics::ExecuteCommandBuffer(cmd);
}

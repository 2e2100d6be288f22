/*
 * Blits one pixel onto a 3 by 2 target through HotTool, plainly, with a material pass and by
 * command buffer, and compares pixels after each.
 */
#include "framework/common/HotTool.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using engine::Color;
using engine::RgbaImage;

TEST(HotTool, ReachesTheRenderersCopiesAndCommandBuffers) {
    engine::RenderTexture source(RgbaImage(1, 1, {1, 0, 0, 1}));
    engine::RenderTexture dest(3, 2);
    engine::Material material("Effects", {engine::TintPass({1, 1, 1, 0}), engine::InvertPass()});

    HotTool::Graphics_Blit(source, dest);
    EXPECT_EQ(dest.image().pixels, RgbaImage(3, 2, {1, 0, 0, 1}).pixels);
    HotTool::Graphics_Blit(source, dest, material, 1);
    EXPECT_EQ(dest.image().pixels, RgbaImage(3, 2, {0, 1, 1, 1}).pixels);

    engine::CommandBuffer cmd("fade");
    // Pass 0 multiplies by {1, 1, 1, 0}: red stays and alpha drops to 0.
    cmd.Blit(source, dest, material, 0);
    HotTool::Graphics_ExecuteCommandBuffer(cmd);
    EXPECT_EQ(dest.image().pixels, RgbaImage(3, 2, {1, 0, 0, 0}).pixels);

    // Two passes mean indexes 0 and 1; a refused blit must leave the target unchanged.
    EXPECT_THROW(HotTool::Graphics_Blit(source, dest, material, 2), std::out_of_range);
    EXPECT_THROW(HotTool::Graphics_Blit(engine::Ref<engine::Texture>(), dest),
                 std::invalid_argument);
    EXPECT_EQ(dest.image().pixels, RgbaImage(3, 2, {1, 0, 0, 0}).pixels);
}

}  // namespace

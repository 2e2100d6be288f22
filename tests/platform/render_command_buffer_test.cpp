/*
 * Records blits and clears in a CommandBuffer and runs them with Graphics::ExecuteCommandBuffer.
 * Recording checks the arguments and stores the command without drawing; execution checks the
 * stored textures again before the first command and then draws in order. The fixture gives each
 * test a red source, two blank targets of different size and a material with one pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/render.h"

namespace engine {
namespace {

const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1}, cyan{0, 1, 1, 1};

class RenderCommands : public ::testing::Test {
  protected:
    RenderTexture source{RgbaImage(2, 2, red), "source"};
    RenderTexture a{2, 2, "a"};
    RenderTexture b{4, 4, "b"};
    Material effects{"Effects", {InvertPass()}};
};

TEST_F(RenderCommands, RunLaterInTheOrderRecorded) {
    CommandBuffer cmd("post");
    cmd.Blit(source, a);
    cmd.Blit(a, b, effects, 0);
    // Clears a after it has served as the source of the second blit. Were it run earlier, b would
    // get inverted blue instead of inverted green.
    cmd.ClearRenderTarget(a, blue);
    EXPECT_EQ(cmd.commandCount(), 3u);
    // Recording draws nothing; running reads the pixels as they are then.
    EXPECT_EQ(a.image().pixels, RgbaImage(2, 2, {0, 0, 0, 0}).pixels);
    source.Clear(green);

    Graphics::ExecuteCommandBuffer(cmd);
    EXPECT_EQ(b.image().pixels, RgbaImage(4, 4, {1, 0, 1, 1}).pixels);  // green inverted
    EXPECT_EQ(a.image().pixels, RgbaImage(2, 2, blue).pixels);          // the clear came last

    // A buffer runs again as often as asked; cleared, it does nothing.
    source.Clear(red);
    Graphics::ExecuteCommandBuffer(cmd);
    EXPECT_EQ(b.image().pixels, RgbaImage(4, 4, cyan).pixels);
    cmd.Clear();
    EXPECT_EQ(cmd.commandCount(), 0u);
    source.Clear(blue);
    Graphics::ExecuteCommandBuffer(cmd);
    // Inverting the now blue source would have turned b yellow, so cyan shows that nothing ran.
    EXPECT_EQ(b.image().pixels, RgbaImage(4, 4, cyan).pixels);
}

TEST_F(RenderCommands, BadCommandsAreRejectedAndNothingRuns) {
    CommandBuffer cmd("post");
    EXPECT_THROW(cmd.Blit(Ref<Texture>(), a), std::invalid_argument);
    EXPECT_THROW(cmd.Blit(source, a, effects, 1), std::out_of_range);
    EXPECT_THROW(cmd.Blit(source, a, Ref<Material>(), 0), std::invalid_argument);
    EXPECT_THROW(cmd.ClearRenderTarget(Ref<RenderTexture>(), red), std::invalid_argument);
    EXPECT_EQ(cmd.commandCount(), 0u);

    // A texture destroyed after recording fails the buffer before any command runs.
    auto doomed = std::make_unique<RenderTexture>(2, 2, "doomed");
    cmd.ClearRenderTarget(a, blue);
    cmd.Blit(*doomed, b);
    doomed->Release();
    try {
        Graphics::ExecuteCommandBuffer(cmd);
        ADD_FAILURE() << "a buffer with a destroyed texture ran";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("Command 1 of command buffer 'post'"),
                  std::string::npos)
            << error.what();
    }
    // The clear of a was command 0 and valid by itself; a stays blank because the destroyed
    // texture in command 1 stops the buffer first.
    EXPECT_EQ(a.image().pixels, RgbaImage(2, 2, {0, 0, 0, 0}).pixels);
}

}  // namespace
}  // namespace engine

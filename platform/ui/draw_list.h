#pragma once
// The drawn UI elements of every canvas in drawing order, with what their ancestors impose:
// canvas order, group transparency and input, and the clipping of masks.

#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace engine {

struct DrawItem {
    Graphic* graphic;
    const Canvas* canvas;
    float alpha;               // product of the group alphas above
    bool blocksRaycasts;       // no group above turns hits off
    std::optional<Rect> clip;  // in screen pixels, from the masks above
};

// Back to front: canvases by sorting order (ties in hierarchy order), elements in hierarchy order.
std::vector<DrawItem> CollectDrawList(const Engine& engine);

// Sizes every root canvas to the screen and places every rectangle under it, running grid layouts.
void LayoutCanvases(const Engine& engine, const Vector2& screenSize);

}  // namespace engine

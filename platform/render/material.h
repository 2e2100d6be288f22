#pragma once
// Materials: an ordered list of shader passes, each a function from one straight-alpha RGBA pixel
// to another. A copy through a material runs one pass, chosen by its index, on every pixel.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"

namespace engine {

struct ShaderPass {
    std::string name;
    std::function<Color(const Color&)> shade;
};

// Multiplies every channel, alpha included, by color.
ShaderPass TintPass(Color color);
// Replaces red, green and blue by the pixel's luma (0.299 R + 0.587 G + 0.114 B); keeps alpha.
ShaderPass GrayscalePass();
// Replaces each of red, green and blue c by 1 - c; keeps alpha.
ShaderPass InvertPass();

class Material final : public Asset {
  public:
    // std::invalid_argument when a pass has no function.
    explicit Material(std::string name, std::vector<ShaderPass> passes = {});

    int passCount() const { return static_cast<int>(passes_.size()); }
    // std::out_of_range naming the material unless 0 <= index < passCount().
    const ShaderPass& GetPass(int index) const;
    // The index of the first pass named name, or -1.
    int FindPass(std::string_view name) const;
    // Adds a pass at the end and returns its index; std::invalid_argument when it has no function.
    int AddPass(ShaderPass pass);

  private:
    std::vector<ShaderPass> passes_;
};

}  // namespace engine

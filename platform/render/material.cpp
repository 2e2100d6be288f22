/*
 * Builds ready-made passes as small functions over one pixel and keeps a material's passes in a
 * list whose positions are their indices. The constructor sends each pass through AddPass, so the
 * check for a missing function holds for every way in.
 */
#include "platform/render/material.h"

#include <stdexcept>

namespace engine {

ShaderPass TintPass(Color color) {
    // The colour is captured by value, so the pass can outlive the argument; products are not
    // clamped here.
    return {"Tint", [color](const Color& c) {
                return Color{c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a};
            }};
}

ShaderPass GrayscalePass() {
    return {"Grayscale", [](const Color& c) {
                // The weights add up to 1, so greys keep their level; pure red becomes 0.299.
                const float luma = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
                return Color{luma, luma, luma, c.a};
            }};
}

ShaderPass InvertPass() {
    return {"Invert", [](const Color& c) { return Color{1 - c.r, 1 - c.g, 1 - c.b, c.a}; }};
}

Material::Material(std::string name, std::vector<ShaderPass> passes) : Asset(std::move(name)) {
    for (ShaderPass& pass : passes) {
        AddPass(std::move(pass));
    }
}

const ShaderPass& Material::GetPass(int index) const {
    // This also refuses the -1 that FindPass gives for an unknown name.
    if (index < 0 || index >= passCount()) {
        throw std::out_of_range("Material " + name() + " has no pass " + std::to_string(index) +
                                " (it has " + std::to_string(passCount()) + ")");
    }
    // The reference holds only until AddPass makes the vector reallocate.
    return passes_[static_cast<std::size_t>(index)];
}

int Material::FindPass(std::string_view name) const {
    for (std::size_t i = 0; i < passes_.size(); ++i) {
        if (passes_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Material::AddPass(ShaderPass pass) {
    if (!pass.shade) {
        throw std::invalid_argument("Pass " + pass.name + " of material " + name() +
                                    " has no shading function");
    }
    passes_.push_back(std::move(pass));
    return passCount() - 1;
}

}  // namespace engine

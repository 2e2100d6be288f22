/*
 * Computes one uniform factor from the screen's proportions and multiplies it into the object's
 * current scale, so a second call compounds the first.
 */
#include "framework/ui/SizeCom.h"

#include "platform/device.h"
#include "platform/template.h"

void SizeCom::RegisterType() {
    engine::TypeRegistry::Instance().Register<SizeCom>("SizeCom");
}

void SizeCom::PortraitScreen() {
    const auto h = static_cast<float>(engine::Device::screenHeight());
    const auto w = static_cast<float>(engine::Device::screenWidth());
    constexpr float c = 1.7777778f;
    // At least 1 either way: 1080x1440 gives 0.75 / 0.5625 = 1.33.
    const float factor = h / w < c ? (w / h) / 0.5625f : (h / w) / c;
    transform().SetLocalScale(transform().localScale() * factor);
}

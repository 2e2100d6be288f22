/*
 * Bounds an image's fill share when set.
 */
#include "platform/ui/image.h"

#include <algorithm>

namespace engine {

void Image::SetFillAmount(float amount) {
    // 1.5 is stored as 1, -0.2 as 0.
    m_fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace engine

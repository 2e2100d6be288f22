/*
 * Converts world positions to pixels for a camera placed by its object's transform.
 * WorldToScreenPoint moves the point into camera space, scales it to -1..1 by the view's half
 * height and aspect, then maps that to the pixel size.
 */
#include "platform/scene/camera.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/transform.h"

namespace engine {

void Camera::SetPixelSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("camera pixel size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is not positive");
    }
    pixelWidth_ = width;
    pixelHeight_ = height;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& placement = transform();
    const Matrix4x4 cameraToWorld = glm::translate(Matrix4x4(1.0f), placement.position()) *
                                    glm::mat4_cast(placement.rotation());
    return glm::inverse(cameraToWorld);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
    float halfHeight = orthographicSize;
    float x = view.x;
    float y = view.y;
    if (!orthographic) {
        // Half the view's height at distance 1, about 0.577 for 60 degrees; dividing x and y by
        // depth brings the point to that distance.
        halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
        x /= view.z;
        y /= view.z;
    }
    const float ndcX = x / (halfHeight * aspect());
    const float ndcY = y / halfHeight;
    // With orthographicSize 5 and 1080 rows, a view y of 2.5 gives ndcY 0.5 and lands at 810.
    return {(ndcX + 1.0f) * 0.5f * static_cast<float>(pixelWidth_),
            (ndcY + 1.0f) * 0.5f * static_cast<float>(pixelHeight_), view.z};
}

}  // namespace engine

#pragma once
// A camera: where the scene is seen from and how it is projected onto the screen. It looks along
// its object's +z axis with +y up (left-handed).

#include "platform/math.h"
#include "platform/scene/component.h"

namespace engine {

class Camera : public Behaviour {
  public:
    // Vertical field of view in degrees (perspective).
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    // Half the view's height in world units (orthographic).
    float orthographicSize = 5.0f;

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // The size of the target it draws into, in pixels; std::invalid_argument unless positive.
    void SetPixelSize(int width, int height);
    float aspect() const {
        return static_cast<float>(pixelWidth_) / static_cast<float>(pixelHeight_);
    }

    // World space to the camera's own space (position and rotation only, scale ignored).
    Matrix4x4 worldToCameraMatrix() const;
    // Pixels from the bottom-left corner in x and y, and the distance in front of the camera
    // along its view axis in z (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& world) const;

  private:
    int pixelWidth_ = 1920;
    int pixelHeight_ = 1080;
};

}  // namespace engine

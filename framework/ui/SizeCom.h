#pragma once
// Enlarges its object when the screen's aspect ratio departs from 9:16, so a full-screen picture
// made for 1080x1920 still covers the screen.

#include "platform/scene.h"

class SizeCom : public engine::Behaviour {
  public:
    static void RegisterType();
    void PortraitScreen();
    void LandScreen() {}

  protected:
    void Start() override { PortraitScreen(); }
};

#pragma once
// The main scene's start, from the bundle "hotprefab": it opens the home panel through the UI
// manager with the first level's line of the game's data table, and starts the music. The panel
// creates it while the start-up scene is still the active one, so it keeps itself across the
// change to the main scene.

#include <string_view>

#include "platform/scene.h"

class GameHome : public engine::Behaviour {
  public:
    static constexpr std::string_view kTypeName = "GameHome";
    static constexpr std::string_view kMusic = "bgm";
    static constexpr int kFirstLevel = 1;

  protected:
    void Awake() override;
    void Start() override;
};

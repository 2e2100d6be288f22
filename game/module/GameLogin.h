#pragma once
// The login template's component, for now a stand-in: when it starts it tells the download panel
// that the game asks for its server data and then that the login is complete, or, when its
// template says the server is away, that the game logs in offline.

#include <string_view>

#include "platform/scene.h"
#include "platform/template.h"

class GameLogin : public engine::Behaviour {
  public:
    static constexpr std::string_view kTypeName = "GameLogin";
    static void RegisterFields(engine::ComponentTypeBuilder<GameLogin>& type) {
        type.Field("serverAway", &GameLogin::serverAway);
    }
    // On the UI bus.
    static constexpr std::string_view RequestSeverData = "RequestSeverData";
    static constexpr std::string_view LoginComplete = "LoginComplete";
    // On the socket bus.
    static constexpr std::string_view OffLineLogin = "OffLineLogin";

    // Set by the template.
    bool serverAway = false;

  protected:
    void Start() override;
};

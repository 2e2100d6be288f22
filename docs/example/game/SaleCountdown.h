#pragma once
// Counts a sale down on its label, a second at a time, from the moment its object is switched on:
// a panel's child, so it starts again each time the panel is shown.

#include <string_view>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/template.h"
#include "platform/ui.h"

class SaleCountdown : public engine::Behaviour {
  public:
    static constexpr std::string_view kTypeName = "SaleCountdown";
    static void RegisterFields(engine::ComponentTypeBuilder<SaleCountdown>& type) {
        type.Field("label", &SaleCountdown::label).Field("seconds", &SaleCountdown::seconds);
    }

    // Set by the template.
    engine::Ref<engine::Text> label;
    int seconds = 3;

  protected:
    void OnEnable() override { StartCoroutine(CountDown(seconds)); }

  private:
    engine::Routine CountDown(int from);
};

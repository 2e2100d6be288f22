#pragma once
// The main scene's panel: a title naming the content this module was built for and a line read
// from the game's data table.

#include <any>
#include <string>
#include <string_view>

#include "framework/ui/UIPanelBase.h"
#include "platform/template.h"
#include "platform/ui.h"

class HomePanel : public UIPanelBase {
  public:
    static constexpr std::string_view kTypeName = "HomePanel";
    static void RegisterFields(engine::ComponentTypeBuilder<HomePanel>& type) {
        RegisterPanelFields(type)
            .Field("txtTitle", &HomePanel::txtTitle)
            .Field("txtTable", &HomePanel::txtTable);
    }

    std::string UIPanelName() const override { return std::string(kTypeName); }
    void RegisterEvent() override {}
    void RemoveEvent() override {}
    // obj is the line from the data table, a std::string.
    void Show(const std::any& obj) override;
    void OnPhoneClickBack() override {}

    // Set by the template.
    engine::Ref<engine::Text> txtTitle;
    engine::Ref<engine::Text> txtTable;

  protected:
    void OnAwake() override {}
    void OnStart() override {}
    void OnBeforOnDestroy() override {}
    void RegisterBtnClick() override {}
};

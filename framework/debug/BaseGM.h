#pragma once
// The debug GM panel: a column of buttons and input fields above everything else, built in code.
// A game derives its panel from BaseGM, keeps GroupHeight pixels free at the top of the screen,
// and creates its commands in OnStart.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"

class BaseGM : public engine::Behaviour {
  public:
    // Height of the area kept free at the top of the screen; the groups start below it.
    virtual int GroupHeight() const = 0;

    // Open -> hidden (at alpha); hidden or in a sub-group -> open.
    void ShowOrHide(float alpha);
    // A hidden sub-group under the overlay.
    engine::Ref<engine::GameObject> CreateGroup();
    // Collapses the root group and shows only group among the sub-groups.
    void ShowGroup(const engine::Ref<engine::GameObject>& group);

    // A button under parent (the root group when absent) that runs action when clicked.
    engine::Ref<engine::GameObject> CreateGeneralButton(
        std::string btnName, std::function<void()> action,
        engine::Ref<engine::GameObject> parent = {});
    // An input field prefilled with defValue beside a button; a click parses the field and runs
    // action with the number, or does nothing when the field holds no number.
    engine::Ref<engine::GameObject> CreateInputButton(std::string btnName, float defValue,
                                                      std::function<void(float)> action,
                                                      engine::Ref<engine::GameObject> parent = {});
    engine::Ref<engine::GameObject> CreateInputButton(std::string btnName, int defValue,
                                                      std::function<void(int)> action,
                                                      engine::Ref<engine::GameObject> parent = {});
    // An empty input field beside a button; a click runs action with the field's text.
    engine::Ref<engine::GameObject> CreateInputButton(
        std::string btnName, std::function<void(const std::string&)> action,
        engine::Ref<engine::GameObject> parent = {});

    float m_HideAlpah = 0.5f;

  protected:
    // The derived panel creates its buttons, input buttons and groups here.
    virtual void OnStart() = 0;
    void Start() override;

  private:
    engine::Ref<engine::Text> CreateButton(std::string btnName, std::function<void()> action);
    engine::Ref<engine::Text> CreateText(std::string txt, engine::GameObject& _parent);
    engine::Ref<engine::InputField> CreateInputField(engine::GameObject& _parent);
    // The input field and button pair; click gets the field's text.
    engine::Ref<engine::GameObject> CreateInputPair(std::string btnName, std::string defText,
                                                    std::function<void(const std::string&)> click,
                                                    engine::Ref<engine::GameObject> parent);
    engine::Ref<engine::GameObject> NewButtonObject(std::string btnName, engine::GameObject& parent,
                                                    std::function<void()> action,
                                                    engine::Ref<engine::Text>* label);
    void Init();
    // Collapses the root group to the toggle's cell and hides every sub-group.
    void HideGM();
    void CheckItemNum();
    void SetRootSize(const engine::Vector2& size, const engine::Vector2& cell);

    bool m_Show = true;
    int m_Num = 0;
    engine::Vector3 m_StartSize{0, 0, 0};
    engine::Ref<engine::RectTransform> Group;
    engine::Ref<engine::GameObject> GM;
    engine::Ref<engine::CanvasGroup> m_CanvasGroup;
    engine::Ref<engine::Text> m_Txt;
    std::string m_Font;
    std::vector<engine::Ref<engine::RectTransform>> m_AllGrouptList;
    int m_ItemWidth = 200;
    int m_ItemHeigh = 80;
    int m_Space = 20;
};

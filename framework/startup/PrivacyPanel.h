#pragma once
// The consent dialog of the first run, on the built-in template "PrivacyPanel": a title, the
// consent line, links to the privacy policy and the terms of use, and the agree button. Its
// texts follow the player's chosen language, else the device's.

#include <array>
#include <functional>
#include <string_view>

#include "platform/scene.h"
#include "platform/ui.h"

class PrivacyPanel : public engine::Behaviour {
  public:
    using Texts = std::array<std::string_view, 3>;

    // The settings store key of the player's language id, which the game code writes.
    static constexpr std::string_view kLanguageIdKey = "SetModelLanguageId";

    // The dialog texts by language id: 0 simplified Chinese, 1 English, 2 traditional Chinese.
    static constexpr Texts title = {"重要提示", "Important Notice", "重要提示"};
    static constexpr Texts desc = {"我确认我已阅读并接受隐私政策和使用条款 ",
                                   "I confirm I have read and accept the Privacy Policy and "
                                   "Terms of Use.",
                                   "我確認我已閱讀並接受隱私政策和使用條款"};
    static constexpr Texts privacy = {"隐私政策", "Privacy Policy", "隱私政策"};
    static constexpr Texts terms = {"使用条款", "Terms of Use", "使用條款"};
    static constexpr Texts privacyYes = {"同意", "I Agree", "同意"};

    static void RegisterType();

    // The stored language id when it is one the tables hold, else the device language's.
    static int LanguageId();

    engine::Ref<engine::Button> btnPrivacy;
    engine::Ref<engine::Button> btnTerms;
    engine::Ref<engine::Button> btnPrivacyYes;
    engine::Ref<engine::Text> txtTitle, txtDesc, txtPrivacy, txtTerms, txtPrivacyYes;
    // Runs once, after the first consent.
    std::function<void()> m_Action;

    void btnPrivacyYesClick();
    void btnPrivacyClick();
    void btnTermsClick();

  protected:
    void Awake() override;
};

/*
 * Fills the consent dialog's labels in one language and wires its three buttons. Awake picks the
 * language id once and uses it for each text, so a dialog already open does not follow a later
 * change. The two link buttons only open documents through SDKMgr; the agree button records
 * consent and then runs the action that the dialog's creator put in m_Action.
 */
#include "framework/startup/PrivacyPanel.h"

#include <string>
#include <utility>

#include "framework/startup/StartupLanguage.h"
#include "platform/settings.h"
#include "platform/template.h"
#include "sdk/SDKMgr.h"

namespace {

// Skips a label the template leaves unset. The id indexes the table unchecked, so it must come
// from LanguageId.
void SetText(const engine::Ref<engine::Text>& label, const PrivacyPanel::Texts& texts, int id) {
    if (label) {
        label->SetText(std::string(texts[static_cast<std::size_t>(id)]));
    }
}

}  // namespace

void PrivacyPanel::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<PrivacyPanel>("PrivacyPanel")
        .Field("btnPrivacy", &PrivacyPanel::btnPrivacy)
        .Field("btnTerms", &PrivacyPanel::btnTerms)
        .Field("btnPrivacyYes", &PrivacyPanel::btnPrivacyYes)
        .Field("txtTitle", &PrivacyPanel::txtTitle)
        .Field("txtDesc", &PrivacyPanel::txtDesc)
        .Field("txtPrivacy", &PrivacyPanel::txtPrivacy)
        .Field("txtTerms", &PrivacyPanel::txtTerms)
        .Field("txtPrivacyYes", &PrivacyPanel::txtPrivacyYes);
}

int PrivacyPanel::LanguageId() {
    const int fallback = StartupLanguage::DeviceDefault();
    const int stored = engine::Settings::GetInt(kLanguageIdKey, fallback);
    // An id the tables do not hold shows the device language rather than nothing.
    return stored >= 0 && stored < static_cast<int>(title.size()) ? stored : fallback;
}

void PrivacyPanel::Awake() {
    if (btnPrivacy) {
        btnPrivacy->onClick.AddListener({this, &PrivacyPanel::btnPrivacyClick});
    }
    if (btnTerms) {
        btnTerms->onClick.AddListener({this, &PrivacyPanel::btnTermsClick});
    }
    if (btnPrivacyYes) {
        btnPrivacyYes->onClick.AddListener({this, &PrivacyPanel::btnPrivacyYesClick});
    }
    const int id = LanguageId();
    SetText(txtTitle, title, id);
    SetText(txtDesc, desc, id);
    SetText(txtPrivacy, privacy, id);
    SetText(txtTerms, terms, id);
    SetText(txtPrivacyYes, privacyYes, id);
}

void PrivacyPanel::btnPrivacyYesClick() {
    // Consent is recorded before the action runs, so an action that throws does not keep it from
    // being stored.
    SDK::SDKMgr::SetAgreePrivacy(true);
    // Cleared before it runs, so a second press runs nothing even if the first one threw.
    if (std::function<void()> action = std::exchange(m_Action, nullptr)) {
        action();
    }
}

void PrivacyPanel::btnPrivacyClick() {
    SDK::SDKMgr::ShowPrivacy();
}

void PrivacyPanel::btnTermsClick() {
    SDK::SDKMgr::ShowTermsOfService();
}

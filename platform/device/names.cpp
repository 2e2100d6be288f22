// Names of the device enumerations, as profiles spell them.

#include "platform/device/names.h"

namespace engine {

// Holds the name tables of the device enumerations, in which the ToString overloads look names up
// through NameOf. The same tables serve ValueNamed when a profile is read and ListNames when a
// name is refused, so one entry covers both directions. Each table is built once, on first use,
// and is static, which keeps the returned references valid. An enumerator added without an entry
// prints as "?" and cannot be named in a profile.
template <>
const NameTable<PlatformKind>& NamesOf<PlatformKind>() {
    static const NameTable<PlatformKind> names = {
        {PlatformKind::MacEditor, "MacEditor"}, {PlatformKind::WindowsEditor, "WindowsEditor"},
        {PlatformKind::Linux, "Linux"},         {PlatformKind::Android, "Android"},
        {PlatformKind::IPhone, "IPhone"},
    };
    return names;
}

template <>
const NameTable<NetworkReachability>& NamesOf<NetworkReachability>() {
    // Entry order is also the order in which error messages list the names.
    static const NameTable<NetworkReachability> names = {
        {NetworkReachability::NotReachable, "NotReachable"},
        {NetworkReachability::CarrierDataNetwork, "CarrierDataNetwork"},
        {NetworkReachability::LocalAreaNetwork, "LocalAreaNetwork"},
    };
    return names;
}

template <>
const NameTable<SystemLanguage>& NamesOf<SystemLanguage>() {
    static const NameTable<SystemLanguage> names = {
        {SystemLanguage::Unknown, "Unknown"},
        {SystemLanguage::English, "English"},
        {SystemLanguage::Chinese, "Chinese"},
        {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
        {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
        {SystemLanguage::Japanese, "Japanese"},
        {SystemLanguage::Korean, "Korean"},
        {SystemLanguage::French, "French"},
        {SystemLanguage::German, "German"},
        {SystemLanguage::Spanish, "Spanish"},
        {SystemLanguage::Portuguese, "Portuguese"},
        {SystemLanguage::Italian, "Italian"},
        {SystemLanguage::Russian, "Russian"},
        {SystemLanguage::Arabic, "Arabic"},
        {SystemLanguage::Turkish, "Turkish"},
        {SystemLanguage::Thai, "Thai"},
        {SystemLanguage::Vietnamese, "Vietnamese"},
        {SystemLanguage::Indonesian, "Indonesian"},
    };
    return names;
}

std::string_view ToString(PlatformKind kind) {
    return NameOf(kind);
}
std::string_view ToString(NetworkReachability reachability) {
    return NameOf(reachability);
}
std::string_view ToString(SystemLanguage language) {
    return NameOf(language);
}

// Linux is neither a phone nor an editor, so a false result here does not imply IsEditor.
bool IsPhone(PlatformKind kind) {
    return kind == PlatformKind::Android || kind == PlatformKind::IPhone;
}

// Also decides the default of desktopDevelopmentRun when a profile leaves that key out.
bool IsEditor(PlatformKind kind) {
    return kind == PlatformKind::MacEditor || kind == PlatformKind::WindowsEditor;
}

}  // namespace engine

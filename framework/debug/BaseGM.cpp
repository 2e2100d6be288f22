/*
 * Builds a debug overlay from scene objects and switches it between three views: the open root
 * column, the column collapsed to its first button, and one sub-group. Start creates the canvas
 * and the root group before OnStart runs, because the creation methods attach to them. The views
 * share m_Show, m_StartSize and the label m_Txt, and each change of view first goes through
 * HideGM. Typed input is read and parsed only when its button is clicked.
 */
#include "framework/debug/BaseGM.h"

#include <charconv>
#include <optional>

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using engine::Vector2;

constexpr const char* kHideLabel = "隐藏GM";
constexpr const char* kShowLabel = "显示GM";
constexpr const char* kBackLabel = "返回根目录";

RectTransform& NewRect(const std::string& name, GameObject& parent) {
    Ref<GameObject> object =
        GameObject::Create(name, &parent.transform(), engine::TransformKind::Rect);
    return static_cast<RectTransform&>(object->transform());
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The whole text (blanks around it aside) as a number, else nothing.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    text = Trimmed(text);
    // from_chars takes no leading plus sign, so one is removed first: "+12" reads as 12.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" and, for int, "1.5" stop early and give
    // nothing, as does a number outside T's range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string FloatText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

void BaseGM::Start() {
    Init();
    OnStart();
    CheckItemNum();
}

void BaseGM::Init() {
    gameObject().SetName("TestGM");
    GM = GameObject::Create("GM", nullptr, engine::TransformKind::Rect);
    engine::DontDestroyOnLoad(*GM);
    transform().SetParent(&GM->transform(), false);
    GM->AddComponent<engine::Canvas>()->SetSortingOrder(1);
    GM->AddComponent<engine::CanvasScaler>();
    m_CanvasGroup = GM->AddComponent<engine::CanvasGroup>();
    m_Font = "Arial.ttf";

    const auto width = static_cast<float>(engine::Screen::width());
    const auto height = static_cast<float>(engine::Screen::height());
    const auto groupHeight = static_cast<float>(GroupHeight());
    RectTransform& root = NewRect("Group", *GM);
    root.SetPivot({0, 1});
    auto grid = root.gameObject().AddComponent<engine::GridLayoutGroup>();
    grid->SetSpacing({static_cast<float>(m_Space), static_cast<float>(m_Space)});
    // With the pivot at the top left, this puts the group at the left edge, groupHeight below the
    // top, measured from the screen's centre. A 1920 by 1080 screen with groupHeight 100 gives
    // (-960, 440).
    root.SetAnchoredPosition({-width / 2, height / 2 - groupHeight});
    Group = Ref<RectTransform>(&root);
    SetRootSize({static_cast<float>(m_ItemWidth), groupHeight + height / 2},
                {static_cast<float>(m_ItemWidth), static_cast<float>(m_ItemHeigh)});
    m_StartSize = {root.sizeDelta().x, root.sizeDelta().y, 0};

    auto background = root.gameObject().AddComponent<engine::Image>();
    background->SetColor({1, 1, 1, 1.0f / 255.0f});
    background->SetRaycastTarget(false);
    // The mask cuts off what lies outside the group's rectangle; HideGM relies on it to hide the
    // other buttons just by shrinking the group.
    root.gameObject().AddComponent<engine::RectMask2D>();

    // The toggle has to be the first child, because the collapsed group is one cell large and
    // shows only the first cell. m_HideAlpah is read at each click, so a later change takes
    // effect.
    m_Txt = CreateButton(kHideLabel, [this] { ShowOrHide(m_HideAlpah); });
}

void BaseGM::SetRootSize(const Vector2& size, const Vector2& cell) {
    Group->SetSizeDelta(size);
    Group->gameObject().GetComponent<engine::GridLayoutGroup>()->SetCellSize(cell);
}

// Widens the root group by one gap, from 200 to 220 with the default sizes. That still leaves room
// for one column only, since two would need 420. The width goes into m_StartSize too, so that
// reopening restores it.
void BaseGM::CheckItemNum() {
    const float width = static_cast<float>(m_ItemWidth + m_Space);
    Group->SetSizeDelta({width, Group->sizeDelta().y});
    m_StartSize.x = width;
}

void BaseGM::HideGM() {
    const Vector2 cell(static_cast<float>(m_ItemWidth), static_cast<float>(m_ItemHeigh));
    SetRootSize(cell, cell);
    if (m_Txt) {
        auto& labelArea = m_Txt->rectTransform();
        labelArea.SetSizeDelta({0, 0});  // stretched over its one-cell button
    }
    for (auto& group : m_AllGrouptList) {
        if (group) {
            group->gameObject().SetActive(false);
        }
    }
}

// m_Show is true only while the root group is open. ShowGroup clears it as well, so the same
// button leads back from a sub-group through the second half of this method.
void BaseGM::ShowOrHide(float alpha) {
    if (m_Show) {
        HideGM();
        m_Txt->SetText(kShowLabel);
        m_CanvasGroup->SetAlpha(alpha);
        m_Show = false;
        return;
    }
    m_CanvasGroup->SetAlpha(1);
    m_Txt->SetText(kHideLabel);
    HideGM();  // one cell and every sub-group hidden, then the recorded open size
    Group->SetSizeDelta({m_StartSize.x, m_StartSize.y});
    m_Show = true;
}

// An empty group, or one that CreateGroup did not make, leaves every sub-group hidden, as only the
// recorded ones are compared.
void BaseGM::ShowGroup(const Ref<GameObject>& group) {
    HideGM();
    m_Txt->SetText(kBackLabel);
    m_CanvasGroup->SetAlpha(1);
    for (auto& candidate : m_AllGrouptList) {
        if (candidate) {
            candidate->gameObject().SetActive(group && &candidate->gameObject() == group.get());
        }
    }
    m_Show = false;
}

Ref<GameObject> BaseGM::CreateGroup() {
    const auto width = static_cast<float>(engine::Screen::width());
    const auto height = static_cast<float>(engine::Screen::height());
    const auto groupHeight = static_cast<float>(GroupHeight());
    RectTransform& group = NewRect("Group", *GM);
    group.SetPivot({0, 1});
    auto grid = group.gameObject().AddComponent<engine::GridLayoutGroup>();
    grid->SetCellSize({static_cast<float>(m_ItemWidth), static_cast<float>(m_ItemHeigh)});
    grid->SetSpacing({static_cast<float>(m_Space), static_cast<float>(m_Space)});
    // Starts one button height and 20 below the root group's top, which leaves the toggle
    // uncovered. On a 1080 high screen with groupHeight 100 the top is at 540 - 100 - 80 - 20 =
    // 340, and the height of 880 set next ends at -540, the bottom edge. The 100 subtracted there
    // equals 80 + 20, so it has to follow m_ItemHeigh.
    group.SetAnchoredPosition(
        {-width / 2, height / 2 - groupHeight - static_cast<float>(m_ItemHeigh) - 20});
    group.SetSizeDelta({static_cast<float>(m_ItemWidth), height - groupHeight - 100});
    m_AllGrouptList.emplace_back(&group);
    group.gameObject().SetActive(false);
    return Ref<GameObject>(&group.gameObject());
}

// Sets no size or position: a grid group lays out its children, while CreateInputPair, whose item
// has no grid, does it by hand. When label is not null it receives the caption, so that the caller
// can change the text later.
Ref<GameObject> BaseGM::NewButtonObject(std::string btnName, GameObject& parent,
                                        std::function<void()> action, Ref<engine::Text>* label) {
    RectTransform& rect = NewRect("btnItem", parent);
    rect.gameObject().AddComponent<engine::Image>()->SetColor({1, 1, 1, 1});
    auto button = rect.gameObject().AddComponent<engine::Button>();
    button->onClick.AddListener([action = std::move(action)] {
        if (action) {
            action();
        }
    });
    Ref<engine::Text> text = CreateText(std::move(btnName), rect.gameObject());
    if (label != nullptr) {
        *label = text;
    }
    return Ref<GameObject>(&rect.gameObject());
}

Ref<engine::Text> BaseGM::CreateButton(std::string btnName, std::function<void()> action) {
    Ref<engine::Text> label;
    NewButtonObject(std::move(btnName), Group->gameObject(), std::move(action), &label);
    ++m_Num;
    return label;
}

Ref<GameObject> BaseGM::CreateGeneralButton(std::string btnName, std::function<void()> action,
                                            Ref<GameObject> parent) {
    GameObject& under = parent ? *parent : Group->gameObject();
    Ref<GameObject> button = NewButtonObject(std::move(btnName), under, std::move(action), nullptr);
    ++m_Num;
    return button;
}

Ref<engine::Text> BaseGM::CreateText(std::string txt, GameObject& _parent) {
    RectTransform& rect = NewRect("Text", _parent);
    // The anchors span the parent's corners and the size delta is zero, so the text takes the
    // parent's size and follows its changes.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
    auto text = rect.gameObject().AddComponent<engine::Text>();
    text->SetText(std::move(txt));
    text->SetFont(m_Font);
    text->SetFontSize(25);
    text->SetColor({0, 0, 0, 1});
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    text->SetResizeTextForBestFit(false);
    text->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
    text->SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
    return text;
}

Ref<engine::InputField> BaseGM::CreateInputField(GameObject& _parent) {
    RectTransform& rect = NewRect("Input", _parent);
    // The field takes the left half of the item and the button the right: at width 200 each is 100
    // wide, centred at -50 and +50, so they meet in the middle.
    rect.SetSizeDelta({static_cast<float>(m_ItemWidth) / 2, static_cast<float>(m_ItemHeigh)});
    rect.SetAnchoredPosition({-static_cast<float>(m_ItemWidth) / 4, 0});
    rect.gameObject().AddComponent<engine::Image>()->SetColor({0.8f, 0.8f, 0.8f, 1});
    auto field = rect.gameObject().AddComponent<engine::InputField>();
    field->SetTextComponent(CreateText("", rect.gameObject()));
    return field;
}

Ref<GameObject> BaseGM::CreateInputPair(std::string btnName, std::string defText,
                                        std::function<void(const std::string&)> click,
                                        Ref<GameObject> parent) {
    GameObject& under = parent ? *parent : Group->gameObject();
    RectTransform& item = NewRect("InputbtnItem", under);
    Ref<engine::InputField> field = CreateInputField(item.gameObject());
    field->SetText(std::move(defText));
    // The closure holds the field and reads its text at the click, not now. A destroyed field or
    // an empty click makes the button do nothing.
    Ref<GameObject> button = NewButtonObject(
        std::move(btnName), item.gameObject(),
        [field, click = std::move(click)] {
            if (field && click) {
                click(field->text());
            }
        },
        nullptr);
    auto& buttonRect = static_cast<RectTransform&>(button->transform());
    buttonRect.SetSizeDelta({static_cast<float>(m_ItemWidth) / 2, static_cast<float>(m_ItemHeigh)});
    buttonRect.SetAnchoredPosition({static_cast<float>(m_ItemWidth) / 4, 0});
    return Ref<GameObject>(&item.gameObject());
}

Ref<GameObject> BaseGM::CreateInputButton(std::string btnName, float defValue,
                                          std::function<void(float)> action,
                                          Ref<GameObject> parent) {
    // FloatText writes the shortest digits that read back as the same float, so an unedited field
    // returns exactly a finite defValue.
    return CreateInputPair(
        std::move(btnName), FloatText(defValue),
        [action = std::move(action)](const std::string& text) {
            if (auto value = ParseNumber<float>(text); value && action) {
                action(*value);
            }
        },
        std::move(parent));
}

Ref<GameObject> BaseGM::CreateInputButton(std::string btnName, int defValue,
                                          std::function<void(int)> action, Ref<GameObject> parent) {
    return CreateInputPair(
        std::move(btnName), std::to_string(defValue),
        [action = std::move(action)](const std::string& text) {
            if (auto value = ParseNumber<int>(text); value && action) {
                action(*value);
            }
        },
        std::move(parent));
}

Ref<GameObject> BaseGM::CreateInputButton(std::string btnName,
                                          std::function<void(const std::string&)> action,
                                          Ref<GameObject> parent) {
    // The text is passed on as typed, with blanks and even when empty; only the number versions
    // trim it.
    return CreateInputPair(std::move(btnName), "", std::move(action), std::move(parent));
}

#include <stdexcept>

#include "platform/listview.h"
#include "platform/template.h"
#include "platform/ui.h"

namespace engine {

namespace {

// A field set through its checking setter; a rejected value fails the template.
template <class T, class V>
auto Through(void (T::*setter)(V)) {
    return [setter](T& component, const nlohmann::json& json, FieldContext& context) {
        std::decay_t<V> value{};
        FieldCodec<std::decay_t<V>>::Read(json, value, context);
        try {
            (component.*setter)(value);
        } catch (const std::invalid_argument& error) {
            context.Fail(error.what());
        }
    };
}

// An enum field whose number must name one of its values, first to last.
template <class T, class E>
auto EnumUpTo(E T::*member, E last) {
    return [member, last](T& component, const nlohmann::json& json, FieldContext& context) {
        int raw = 0;
        FieldCodec<int>::Read(json, raw, context);
        if (raw < 0 || raw > static_cast<int>(last)) {
            context.Fail("enum value " + json.dump() + " out of range 0.." +
                         std::to_string(static_cast<int>(last)));
        }
        component.*member = static_cast<E>(raw);
    };
}

// A base class's member seen as a member of T, which the builder takes.
template <class T, class M, class Base>
M T::*Inherited(M Base::*member) {
    return member;
}

template <class T>
void GraphicFields(ComponentTypeBuilder<T>& type) {
    type.Field("color", Inherited<T>(&T::m_color))
        .Field("raycastTarget", Inherited<T>(&T::m_raycastTarget));
}

}  // namespace

void RegisterUiTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<Canvas>("Canvas")
        .Field("sortingOrder", &Canvas::m_sortingOrder)
        .Field("overrideSorting", &Canvas::m_overrideSorting);
    registry.Register<CanvasScaler>("CanvasScaler")
        .Field("uiScaleMode",
               EnumUpTo(&CanvasScaler::m_uiScaleMode, ScaleMode::ScaleWithScreenSize))
        .Field("referenceResolution", Through(&CanvasScaler::SetReferenceResolution))
        .Field("matchWidthOrHeight", Through(&CanvasScaler::SetMatchWidthOrHeight))
        .Field("scaleFactor", Through(&CanvasScaler::SetScaleFactor));
    registry.Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", Through(&CanvasGroup::SetAlpha))
        .Field("interactable", &CanvasGroup::m_interactable)
        .Field("blocksRaycasts", &CanvasGroup::m_blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::m_ignoreParentGroups);
    registry.Register<RectMask2D>("RectMask2D");

    auto image = registry.Register<Image>("Image");
    GraphicFields(image);
    image.Field("sprite", &Image::m_sprite).Field("fillAmount", Through(&Image::SetFillAmount));

    auto text = registry.Register<Text>("Text");
    GraphicFields(text);
    text.Field("text", &Text::m_text)
        .Field("font", &Text::m_font)
        .Field("fontSize", &Text::m_fontSize)
        .Field("alignment", EnumUpTo(&Text::m_alignment, TextAnchor::LowerRight))
        .Field("horizontalOverflow",
               EnumUpTo(&Text::m_horizontalOverflow, HorizontalWrapMode::Overflow))
        .Field("verticalOverflow", EnumUpTo(&Text::m_verticalOverflow, VerticalWrapMode::Overflow))
        .Field("resizeTextForBestFit", &Text::m_resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::m_resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::m_resizeTextMaxSize)
        .Field("supportRichText", &Text::m_supportRichText)
        .Field("lineSpacing", &Text::m_lineSpacing);

    registry.Register<Button>("Button").Field("interactable",
                                              Inherited<Button>(&Button::m_interactable));
    registry.Register<InputField>("InputField")
        .Field("text", &InputField::m_text)
        .Field("textComponent", &InputField::m_textComponent)
        .Field("characterLimit", Through(&InputField::SetCharacterLimit))
        .Field("interactable", &InputField::m_interactable);

    registry.Register<GridLayoutGroup>("GridLayoutGroup")
        .Field("cellSize", &GridLayoutGroup::m_cellSize)
        .Field("spacing", &GridLayoutGroup::m_spacing)
        .Field("padding",
               [](GridLayoutGroup& grid, const nlohmann::json& json, FieldContext& context) {
                   std::vector<int> sides;  // left, right, top, bottom
                   FieldCodec<std::vector<int>>::Read(json, sides, context);
                   if (sides.size() != 4) {
                       context.Fail("padding needs 4 numbers (left, right, top, bottom), got " +
                                    json.dump());
                   }
                   grid.m_padding = {sides[0], sides[1], sides[2], sides[3]};
               })
        .Field("constraint",
               EnumUpTo(&GridLayoutGroup::m_constraint, GridLayoutGroup::Constraint::FixedRowCount))
        .Field("constraintCount", Through(&GridLayoutGroup::SetConstraintCount));

    registry.Register<ListView>("ListView")
        .Field("itemCount", Through(&ListView::SetItemCount))
        .Field("itemWidth", Through(&ListView::SetItemWidth))
        .Field("spacing", Through(&ListView::SetSpacing))
        .Field("leftMargin", &ListView::m_leftMargin)
        .Field("rightMargin", &ListView::m_rightMargin)
        .Field("itemTemplate", &ListView::m_itemTemplate);
}

}  // namespace engine

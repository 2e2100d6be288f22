#pragma once
// Readers for serialised fields of UI types: checked setters, enums in range, inherited members,
// and the field lists that element types derived from the toolkit's share.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content.h"
#include "platform/template.h"
#include "platform/ui/text.h"

namespace engine {

// A field set through its checking setter and read back through its getter; a rejected value
// fails the template.
template <class T, class R, class V>
CustomField<T> Through(R (T::*getter)() const, void (T::*setter)(V)) {
    return {[setter](T& component, const nlohmann::json& json, FieldContext& context) {
                std::decay_t<V> value{};
                FieldCodec<std::decay_t<V>>::Read(json, value, context);
                try {
                    (component.*setter)(value);
                } catch (const std::invalid_argument& error) {
                    context.Fail(error.what());
                }
            },
            [getter, setter](const T& original, T& copy, const CloneMap& /*map*/) {
                (copy.*setter)((original.*getter)());
            }};
}

// An enum field given by the name of one of its values ("MiddleCenter") or by its number, first
// to last; names lists every value's name in order.
template <class T, class E>
CustomField<T> EnumUpTo(E T::*member, E last, std::vector<std::string_view> names = {}) {
    return {[member, last, names](T& component, const nlohmann::json& json, FieldContext& context) {
                if (json.is_string()) {
                    const auto found =
                        std::find(names.begin(), names.end(), json.get_ref<const std::string&>());
                    if (found == names.end()) {
                        std::string known;
                        for (const std::string_view name : names) {
                            known += (known.empty() ? "" : ", ") + std::string(name);
                        }
                        context.Fail("enum name " + json.dump() + " is none of " +
                                     (known.empty() ? "(no names: give a number)" : known));
                    }
                    component.*member = static_cast<E>(found - names.begin());
                    return;
                }
                int raw = 0;
                FieldCodec<int>::Read(json, raw, context);
                if (raw < 0 || raw > static_cast<int>(last)) {
                    context.Fail("enum value " + json.dump() + " out of range 0.." +
                                 std::to_string(static_cast<int>(last)));
                }
                component.*member = static_cast<E>(raw);
            },
            [member](const T& original, T& copy, const CloneMap& /*map*/) {
                copy.*member = original.*member;
            }};
}

template <class T>
void GraphicFields(ComponentTypeBuilder<T>& type) {
    type.Field("color", &T::m_color).Field("raycastTarget", &T::m_raycastTarget);
}

// A text's font: a font name ("Arial.ttf"), or a font asset of the template's bundles
// ({"asset": name}).
template <class T>
CustomField<T> FontField() {
    return {
        [](T& text, const nlohmann::json& json, FieldContext& context) {
            if (json.is_object()) {
                Ref<FontAsset> font;
                FieldCodec<Ref<FontAsset>>::Read(json, font, context);
                text.m_font = font->fontName();
                return;
            }
            FieldCodec<std::string>::Read(json, text.m_font, context);
        },
        [](const T& original, T& copy, const CloneMap& /*map*/) { copy.m_font = original.m_font; }};
}

// The fields of a text element, for Text and the types derived from it.
template <class T>
void TextFields(ComponentTypeBuilder<T>& type) {
    GraphicFields(type);
    type.Field("text", &Text::m_text)
        .Field("font", FontField<T>())
        .Field("fontSize", &Text::m_fontSize)
        .Field("alignment",
               EnumUpTo(&Text::m_alignment, TextAnchor::LowerRight,
                        {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                         "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"}))
        .Field("horizontalOverflow", EnumUpTo(&Text::m_horizontalOverflow,
                                              HorizontalWrapMode::Overflow, {"Wrap", "Overflow"}))
        .Field("verticalOverflow", EnumUpTo(&Text::m_verticalOverflow, VerticalWrapMode::Overflow,
                                            {"Truncate", "Overflow"}))
        .Field("resizeTextForBestFit", &Text::m_resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::m_resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::m_resizeTextMaxSize)
        .Field("supportRichText", &Text::m_supportRichText)
        .Field("lineSpacing", &Text::m_lineSpacing);
}

}  // namespace engine

/*
 * Tells the TypeRegistry which UI components exist and which named fields each one has. A field is
 * bound either directly to a member or through a getter and setter pair, the latter where a
 * setter's checks or side effects must apply. The strings are the names by which data refers to
 * types and fields, so renaming one breaks existing data.
 */
#include "platform/listview.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "platform/ui/type_fields.h"

namespace engine {

void RegisterUiTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<Canvas>("Canvas")
        .Field("sortingOrder", &Canvas::m_sortingOrder)
        .Field("overrideSorting", &Canvas::m_overrideSorting);
    registry.Register<CanvasScaler>("CanvasScaler")
        .Field("uiScaleMode", EnumUpTo(&CanvasScaler::m_uiScaleMode, ScaleMode::ScaleWithScreenSize,
                                       {"ConstantPixelSize", "ScaleWithScreenSize"}))
        .Field("referenceResolution",
               Through(&CanvasScaler::referenceResolution, &CanvasScaler::SetReferenceResolution))
        .Field("matchWidthOrHeight",
               Through(&CanvasScaler::matchWidthOrHeight, &CanvasScaler::SetMatchWidthOrHeight))
        .Field("scaleFactor", Through(&CanvasScaler::scaleFactor, &CanvasScaler::SetScaleFactor));
    registry.Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", Through(&CanvasGroup::alpha, &CanvasGroup::SetAlpha))
        .Field("interactable", &CanvasGroup::m_interactable)
        .Field("blocksRaycasts", &CanvasGroup::m_blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::m_ignoreParentGroups);
    registry.Register<RectMask2D>("RectMask2D");

    // Kept in a variable because GraphicFields takes the registration as an argument; Image's own
    // fields are chained on afterwards.
    auto image = registry.Register<Image>("Image");
    GraphicFields(image);
    image.Field("sprite", &Image::m_sprite)
        .Field("fillAmount", Through(&Image::fillAmount, &Image::SetFillAmount));

    auto text = registry.Register<Text>("Text");
    TextFields(text);

    registry.Register<Button>("Button").Field("interactable", &Button::m_interactable);
    // The text is bound to the bare member, so setting it neither cuts it nor raises
    // onValueChanged; InputField::Awake makes the cut and shows the result. The limit uses its
    // setter, which rejects negative numbers.
    registry.Register<InputField>("InputField")
        .Field("text", &InputField::m_text)
        .Field("textComponent", &InputField::m_textComponent)
        .Field("characterLimit",
               Through(&InputField::characterLimit, &InputField::SetCharacterLimit))
        .Field("interactable", &InputField::m_interactable);

    // Padding is one array in the data but a struct of four ints here, so it brings its own reader
    // and cloner. The constraint names follow the order of the enumerators, and the last
    // enumerator is passed with them; a new constraint must be added to both. The constraint count
    // goes through its setter, which throws below 1.
    registry.Register<GridLayoutGroup>("GridLayoutGroup")
        .Field("cellSize", &GridLayoutGroup::m_cellSize)
        .Field("spacing", &GridLayoutGroup::m_spacing)
        .Field("padding",
               CustomField<GridLayoutGroup>{
                   [](GridLayoutGroup& grid, const nlohmann::json& json, FieldContext& context) {
                       std::vector<int> sides;  // left, right, top, bottom
                       FieldCodec<std::vector<int>>::Read(json, sides, context);
                       // Checked before the sides are indexed, as operator[] does no bounds check.
                       if (sides.size() != 4) {
                           context.Fail("padding needs 4 numbers (left, right, top, bottom), got " +
                                        json.dump());
                       }
                       // The order is that of RectOffset's members, so [1, 2, 3, 4] means left 1,
                       // right 2, top 3, bottom 4.
                       grid.m_padding = {sides[0], sides[1], sides[2], sides[3]};
                   },
                   [](const GridLayoutGroup& original, GridLayoutGroup& copy, const CloneMap&) {
                       copy.m_padding = original.m_padding;
                   }})
        .Field("constraint",
               EnumUpTo(&GridLayoutGroup::m_constraint, GridLayoutGroup::Constraint::FixedRowCount,
                        {"Flexible", "FixedColumnCount", "FixedRowCount"}))
        .Field("constraintCount",
               Through(&GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount));

    registry.Register<ListView>("ListView")
        .Field("itemCount", Through(&ListView::itemCount, &ListView::SetItemCount))
        .Field("itemWidth", Through(&ListView::itemWidth, &ListView::SetItemWidth))
        .Field("spacing", Through(&ListView::spacing, &ListView::SetSpacing))
        .Field("leftMargin", &ListView::m_leftMargin)
        .Field("rightMargin", &ListView::m_rightMargin)
        .Field("itemTemplate", &ListView::m_itemTemplate);
}

}  // namespace engine

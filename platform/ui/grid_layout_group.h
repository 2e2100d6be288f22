#pragma once
// Places the active children in cells, row by row from the top-left corner.

#include "platform/scene.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class GridLayoutGroup : public Behaviour {
  public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    const Vector2& cellSize() const { return m_cellSize; }
    void SetCellSize(const Vector2& size) { m_cellSize = size; }
    const Vector2& spacing() const { return m_spacing; }
    void SetSpacing(const Vector2& spacing) { m_spacing = spacing; }
    const RectOffset& padding() const { return m_padding; }
    void SetPadding(const RectOffset& padding) { m_padding = padding; }
    Constraint constraint() const { return m_constraint; }
    void SetConstraint(Constraint constraint) { m_constraint = constraint; }
    int constraintCount() const { return m_constraintCount; }
    void SetConstraintCount(int count);

    // Columns for this many children in the current width (at least one).
    int ColumnCount(int children) const;
    // Anchors each active child at the top-left and puts it in its cell.
    void SetLayout();

    // Serialised fields.
    Vector2 m_cellSize{100, 100};
    Vector2 m_spacing{0, 0};
    RectOffset m_padding;
    Constraint m_constraint = Constraint::Flexible;
    int m_constraintCount = 2;

  protected:
    void Awake() override;
};

}  // namespace engine

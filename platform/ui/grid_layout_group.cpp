/*
 * Lays out a grid by writing anchors, sizes and positions straight into the children's
 * RectTransforms. SetLayout gathers the active children, asks ColumnCount how many go in a row,
 * and turns each index into a column and a row. Nothing here reacts to a changed setting or child,
 * so SetLayout has to be called again afterwards.
 */
#include "platform/ui/grid_layout_group.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/ui/graphic.h"

namespace engine {

void GridLayoutGroup::Awake() {
    RectTransformOf(gameObject());
}

void GridLayoutGroup::SetConstraintCount(int count) {
    if (count < 1) {
        throw std::invalid_argument("A grid's constraint count must be at least 1, got " +
                                    std::to_string(count));
    }
    m_constraintCount = count;
}

int GridLayoutGroup::ColumnCount(int children) const {
    // The field is public and can be set without the check in SetConstraintCount, so a zero is
    // raised to 1 before the division below.
    const int count = std::max(1, m_constraintCount);
    switch (m_constraint) {
        case Constraint::FixedColumnCount:
            return count;
        case Constraint::FixedRowCount:
            // Rounds up so that no child needs an extra row: 5 children in 2 rows give (5 + 1) / 2
            // = 3 columns.
            return std::max(1, (children + count - 1) / count);
        case Constraint::Flexible:
            break;
    }
    const float width = RectTransformOf(gameObject()).rect().width -
                        static_cast<float>(m_padding.left + m_padding.right);
    const float step = m_cellSize.x + m_spacing.x;
    // Also true for NaN; all children then share one row.
    if (!(step > 0)) {
        return std::max(1, children);
    }
    // The last column needs no spacing after it.
    return std::max(1, static_cast<int>(std::floor((width + m_spacing.x + 0.001f) / step)));
}

void GridLayoutGroup::SetLayout() {
    std::vector<RectTransform*> cells;
    for (const auto& child : gameObject().children()) {
        if (child->activeSelf()) {
            cells.push_back(&RectTransformOf(*child));
        }
    }
    const int columns = ColumnCount(static_cast<int>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        RectTransform& cell = *cells[i];
        cell.SetAnchorMin({0, 1});
        cell.SetAnchorMax({0, 1});
        cell.SetSizeDelta(m_cellSize);
        const Vector2 pivot = cell.pivot();
        const float left = static_cast<float>(m_padding.left) +
                           static_cast<float>(column) * (m_cellSize.x + m_spacing.x);
        const float top = static_cast<float>(m_padding.top) +
                          static_cast<float>(row) * (m_cellSize.y + m_spacing.y);
        // The anchor is the top-left corner and y grows upwards, hence the minus. A centred pivot
        // in column 1 of unpadded 100 x 100 cells lands at (150, -50).
        cell.SetAnchoredPosition(
            {left + pivot.x * m_cellSize.x, -(top + (1 - pivot.y) * m_cellSize.y)});
    }
}

}  // namespace engine

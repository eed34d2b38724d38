/*
 * Computes positions and sizes for a group's children and writes them straight into the child
 * objects. layout() collects the active children, resizes the group first if it follows its
 * content, then works out where the block of children starts from the alignment and steps through
 * them. Grids take their shape from gridShape, which preferredSize shares, so measuring and
 * placing agree. Offsets run right and down from the top-left corner until placeChild turns them
 * into local positions. Setters only store values, which take effect at the next layout.
 */
#include "engine/widgets/LayoutGroup.h"

#include <algorithm>
#include <cmath>

namespace engine {

LayoutGroup::LayoutGroup(Kind kind, std::string name) : Object(std::move(name)), _kind(kind) {}

std::vector<Object*> LayoutGroup::layoutChildren() const {
    std::vector<Object*> out;
    for (std::size_t i = 0; i < childCount(); ++i) {
        Object* c = child(i);
        // Skipped children leave no gap, since positions come from the index in this list.
        if (c->activeSelf() && !c->isDestroyed()) out.push_back(c);
    }
    if (_reverse) std::reverse(out.begin(), out.end());
    return out;
}

void LayoutGroup::gridShape(int count, Vec2 inner, int& columns, int& rows, int& perMainAxis) const {
    const float cw = _cellSize.x + _spacing.x;
    const float ch = _cellSize.y + _spacing.y;
    // Callers add one spacing to the space because the last cell needs no gap after it: width 320
    // with cells of 100 and spacing 10 gives 330 / 110 = 3 columns. The 0.001 keeps rounding from
    // losing a cell that fits exactly, and a step of zero or less gives 1.
    const auto fit = [](float space, float step) {
        return step > 0 ? std::max(1, static_cast<int>(std::floor((space + 0.001f) / step))) : 1;
    };
    int cellsX = 1, cellsY = 1;
    switch (_constraint) {
        case Constraint::FIXED_COLUMN_COUNT:
            cellsX = _constraintCount;
            // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows. The setter keeps the
            // count at 1 or more, so the division is valid.
            cellsY = std::max(1, (count + cellsX - 1) / cellsX);
            break;
        case Constraint::FIXED_ROW_COUNT:
            cellsY = _constraintCount;
            cellsX = std::max(1, (count + cellsY - 1) / cellsY);
            break;
        case Constraint::FLEXIBLE:
            cellsX = fit(inner.x + _spacing.x, cw);
            cellsY = fit(inner.y + _spacing.y, ch);
            break;
    }
    const int n = std::max(1, count);
    if (_startAxis == StartAxis::HORIZONTAL) {
        perMainAxis = cellsX;
        // Columns are limited to the children present so that alignment sees the block really
        // used, while perMainAxis keeps the full wrap length.
        columns = std::clamp(cellsX, 1, n);
        // May be fewer than a fixed row count: 4 children with 3 rows give 2 per row and so 2
        // rows.
        rows = std::max(1, (n + perMainAxis - 1) / perMainAxis);
        if (_constraint == Constraint::FIXED_ROW_COUNT) rows = std::min(rows, cellsY);
    } else {
        perMainAxis = cellsY;
        rows = std::clamp(cellsY, 1, n);
        columns = std::max(1, (n + perMainAxis - 1) / perMainAxis);
        if (_constraint == Constraint::FIXED_COLUMN_COUNT) columns = std::min(columns, cellsX);
    }
}

Vec2 LayoutGroup::preferredSize() const {
    const auto kids = layoutChildren();
    const Vec2 rect = rectSize();
    const Vec2 inner{rect.x - _padding.left - _padding.right, rect.y - _padding.top - _padding.bottom};
    const float padX = _padding.left + _padding.right;
    const float padY = _padding.top + _padding.bottom;
    // The empty case is handled apart because size() - 1 is unsigned and would wrap.
    const float gaps = kids.empty() ? 0.0f : static_cast<float>(kids.size() - 1);
    if (_kind == Kind::GRID) {
        if (kids.empty()) return {padX, padY};
        int columns = 1, rows = 1, perMain = 1;
        gridShape(static_cast<int>(kids.size()), inner, columns, rows, perMain);
        return {padX + columns * _cellSize.x + (columns - 1) * _spacing.x,
                padY + rows * _cellSize.y + (rows - 1) * _spacing.y};
    }
    float along = 0, across = 0;
    const bool horizontal = _kind == Kind::HORIZONTAL;
    for (Object* c : kids) {
        const Vec2 s = c->rectSize();
        along += horizontal ? s.x : s.y;
        across = std::max(across, horizontal ? s.y : s.x);
    }
    // When children expand, the size across is the group's current one, inner plus padding, so
    // sizing to content leaves that axis unchanged.
    if (horizontal) return {padX + along + gaps * _spacing.x, padY + (_expandAcross ? inner.y : across)};
    return {padX + (_expandAcross ? inner.x : across), padY + along + gaps * _spacing.y};
}

void LayoutGroup::placeChild(Object* child, Vec2 offset, Vec2 size) {
    child->setAnchors({0, 1}, {0, 1});
    child->setSize(size);
    const Vec2 pivot = child->pivot();
    const Vec3 p = child->localPosition();
    // Places the pivot, with y negated because local y points up. A 100 by 40 child with a centred
    // pivot at offset (10, 20) lands at (60, -40); z is kept.
    child->setLocalPosition({offset.x + pivot.x * size.x, -offset.y - (1 - pivot.y) * size.y, p.z});
}

void LayoutGroup::layout() {
    const auto kids = layoutChildren();
    if (_sizeToContent) {
        // Only axes that do not stretch with the parent can take the size the children ask for.
        const Vec2 want = preferredSize();
        Vec2 s = size();
        if (anchorMin().x == anchorMax().x) s.x = want.x;
        if (anchorMin().y == anchorMax().y) s.y = want.y;
        setSize(s);
    }
    // Read after the resize above, so children are aligned inside the new size.
    const Vec2 rect = rectSize();
    const Vec2 inner{rect.x - _padding.left - _padding.right, rect.y - _padding.top - _padding.bottom};
    const Vec2 align = alignmentFactors(_childAlignment);
    // Share of the free space that goes above the children (alignment y is 1 at the top).
    const float alignDown = 1 - align.y;
    // An empty group has already shrunk to its padding where allowed; leaving here also keeps
    // size() - 1 below from wrapping.
    if (kids.empty()) return;

    if (_kind == Kind::GRID) {
        int columns = 1, rows = 1, perMain = 1;
        gridShape(static_cast<int>(kids.size()), inner, columns, rows, perMain);
        const Vec2 block{columns * _cellSize.x + (columns - 1) * _spacing.x,
                         rows * _cellSize.y + (rows - 1) * _spacing.y};
        // Free space may be negative: a block of 300 in 200, centred, starts 50 before the padding
        // edge and overflows both sides equally.
        const Vec2 start{_padding.left + (inner.x - block.x) * align.x,
                         _padding.top + (inner.y - block.y) * alignDown};
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const int index = static_cast<int>(i);
            // With 3 cells per main axis, index 5 is column 2, row 1 when filling rows, but column
            // 1, row 2 when filling columns.
            const int column = _startAxis == StartAxis::HORIZONTAL ? index % perMain : index / perMain;
            const int row = _startAxis == StartAxis::HORIZONTAL ? index / perMain : index % perMain;
            placeChild(
                kids[i],
                {start.x + column * (_cellSize.x + _spacing.x), start.y + row * (_cellSize.y + _spacing.y)},
                _cellSize);
        }
        return;
    }

    const bool horizontal = _kind == Kind::HORIZONTAL;
    std::vector<Vec2> sizes;
    sizes.reserve(kids.size());
    float total = 0;
    for (Object* c : kids) {
        Vec2 s = c->rectSize();
        // The conditional picks the component to overwrite, the one across the group; the size
        // along it stays the child's own.
        if (_expandAcross) (horizontal ? s.y : s.x) = horizontal ? inner.y : inner.x;
        sizes.push_back(s);
        total += horizontal ? s.x : s.y;
    }
    total += static_cast<float>(kids.size() - 1) * (horizontal ? _spacing.x : _spacing.y);

    if (horizontal) {
        // The total must be known before the first child is placed: widths 50 and 70 with spacing
        // 10 make 130, so centred in 200 they start 35 after the padding.
        float x = _padding.left + (inner.x - total) * align.x;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const Vec2 s = sizes[i];
            placeChild(kids[i], {x, _padding.top + (inner.y - s.y) * alignDown}, s);
            x += s.x + _spacing.x;
        }
    } else {
        float y = _padding.top + (inner.y - total) * alignDown;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const Vec2 s = sizes[i];
            placeChild(kids[i], {_padding.left + (inner.x - s.x) * align.x, y}, s);
            y += s.y + _spacing.y;
        }
    }
}

void LayoutGroup::update() {
    if (_layoutEveryFrame) layout();
}

}  // namespace engine

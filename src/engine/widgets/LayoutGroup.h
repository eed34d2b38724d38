#pragma once

#include "engine/Object.h"
#include "engine/widgets/Alignment.h"

#include <string>

namespace engine {

// Places its active children in a row, a column or a grid, every frame and on layout(). Children keep
// their own size (grid cells get the cell size) and are pinned to the group's top-left anchor.
class LayoutGroup : public Object {
public:
    enum class Kind : int { HORIZONTAL = 0, VERTICAL, GRID };
    enum class Constraint : int { FLEXIBLE = 0, FIXED_COLUMN_COUNT, FIXED_ROW_COUNT };
    // Grid only: whether cells fill rows first (HORIZONTAL) or columns first (VERTICAL).
    enum class StartAxis : int { HORIZONTAL = 0, VERTICAL };

    struct Padding {
        float left = 0;
        float right = 0;
        float top = 0;
        float bottom = 0;
    };

    explicit LayoutGroup(Kind kind = Kind::VERTICAL, std::string name = "LayoutGroup");

    Kind kind() const { return _kind; }
    void setKind(Kind kind) { _kind = kind; }
    Padding padding() const { return _padding; }
    void setPadding(Padding padding) { _padding = padding; }
    void setPadding(float all) { _padding = {all, all, all, all}; }
    // x between columns, y between rows; rows and columns use the matching component.
    Vec2 spacing() const { return _spacing; }
    void setSpacing(Vec2 spacing) { _spacing = spacing; }
    void setSpacing(float spacing) { _spacing = {spacing, spacing}; }
    Alignment childAlignment() const { return _childAlignment; }
    void setChildAlignment(Alignment alignment) { _childAlignment = alignment; }
    // Reverses the order children are placed in (rows right-to-left, columns bottom-up).
    bool reverseArrangement() const { return _reverse; }
    void setReverseArrangement(bool reverse) { _reverse = reverse; }

    Vec2 cellSize() const { return _cellSize; }
    void setCellSize(Vec2 size) { _cellSize = size; }
    Constraint constraint() const { return _constraint; }
    void setConstraint(Constraint constraint) { _constraint = constraint; }
    int constraintCount() const { return _constraintCount; }
    void setConstraintCount(int count) { _constraintCount = count < 1 ? 1 : count; }
    StartAxis startAxis() const { return _startAxis; }
    void setStartAxis(StartAxis axis) { _startAxis = axis; }

    // Rows and columns: stretch children across the group on the other axis (minus padding).
    bool expandChildrenAcross() const { return _expandAcross; }
    void setExpandChildrenAcross(bool expand) { _expandAcross = expand; }
    // Resizes the group to what its children need (a scroll view's content list), around its pivot.
    bool sizeToContent() const { return _sizeToContent; }
    void setSizeToContent(bool fit) { _sizeToContent = fit; }

    // Off: children are placed only by layout() (when something else animates them).
    bool layoutEveryFrame() const { return _layoutEveryFrame; }
    void setLayoutEveryFrame(bool every) { _layoutEveryFrame = every; }

    // The size the children need, padding included.
    Vec2 preferredSize() const;
    void layout();
    void update() override;

private:
    std::vector<Object*> layoutChildren() const;
    // Pins the child to the group's top-left corner at that offset (x right, y down) and size.
    static void placeChild(Object* child, Vec2 offsetFromTopLeft, Vec2 size);
    // Cells per row and column actually used, and how many cells fill the main axis before wrapping.
    void gridShape(int count, Vec2 inner, int& columns, int& rows, int& perMainAxis) const;

    Kind _kind;
    Padding _padding;
    Vec2 _spacing{};
    Alignment _childAlignment = Alignment::UPPER_LEFT;
    bool _reverse = false;
    Vec2 _cellSize{100, 100};
    Constraint _constraint = Constraint::FLEXIBLE;
    int _constraintCount = 2;
    StartAxis _startAxis = StartAxis::HORIZONTAL;
    bool _expandAcross = false;
    bool _sizeToContent = false;
    bool _layoutEveryFrame = true;
};

}  // namespace engine

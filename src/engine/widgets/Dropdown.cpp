/*
 * Keeps a clamped index into a list of strings and builds the popup for choosing one from scratch
 * each time it opens. The popup has two parts: a list canvas that is a child of the dropdown, and
 * a full-size blocker canvas attached high up in the tree. Clicks on either come back through
 * callbacks that end in hide(), which destroys both. Value changes go through apply(), which
 * clamps, updates the caption and raises the event if asked.
 */
#include "engine/widgets/Dropdown.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine {

namespace {
// The open list draws above every ordinary canvas; the blocker just below it catches outside taps.
constexpr int kListSortingOrder = 30000;
constexpr int kBlockerSortingOrder = 29999;
}  // namespace

Dropdown::Dropdown(std::string name) : Selectable(std::move(name)) {}

void Dropdown::setOptions(std::vector<std::string> options) {
    _options = std::move(options);
    apply(_value, false);
    // Needed even after apply(), which returns early when the index is unchanged, although the
    // text at that index may be new.
    refreshCaption();
}

void Dropdown::addOption(std::string option) {
    _options.push_back(std::move(option));
    refreshCaption();
}

void Dropdown::clearOptions() {
    _options.clear();
    apply(0, false);
    refreshCaption();
}

void Dropdown::setValue(int value) {
    apply(value, true);
}

void Dropdown::setValueWithoutNotify(int value) {
    apply(value, false);
}

void Dropdown::apply(int value, bool notify) {
    // With 3 options last is 2, so a request for 7 becomes 2. With none it is 0, which keeps the
    // clamp range valid.
    const int last = std::max(0, static_cast<int>(_options.size()) - 1);
    value = std::clamp(value, 0, last);
    if (value == _value) return;
    _value = value;
    refreshCaption();
    if (notify) ValueChangedEvent.raise(_value);
}

std::string Dropdown::captionText() const {
    return _options.empty() ? std::string() : _options[static_cast<std::size_t>(_value)];
}

void Dropdown::setCaptionLabel(Label* label) {
    _caption = label != nullptr ? label->refAs<Label>() : Ref<Label>();
    refreshCaption();
}

void Dropdown::refreshCaption() {
    if (Label* label = _caption.get()) label->setText(captionText());
}

// Keeps overwriting top on the way up, so the outermost canvas wins and the blocker can stretch
// over all of it. Without a canvas the topmost object is used.
Object* Dropdown::overlayParent() {
    Object* top = nullptr;
    for (Object* o = this; o != nullptr; o = o->parent()) {
        if (dynamic_cast<Canvas*>(o) != nullptr) top = o;
    }
    if (top != nullptr) return top;
    Object* root = this;
    while (root->parent() != nullptr) root = root->parent();
    return root;
}

void Dropdown::show() {
    if (_expanded || _options.empty() || !isInteractable()) return;
    _expanded = true;
    // The click callbacks hold a Ref and test it when they run, so they do nothing once the
    // dropdown is gone.
    auto self = refAs<Dropdown>();

    auto blocker = std::make_unique<Canvas>("Dropdown Blocker");
    blocker->setOverrideSorting(true);
    blocker->setSortingOrder(kBlockerSortingOrder);
    blocker->stretchToParent();
    auto* catcher = blocker->addChild<Button>("Blocker");
    catcher->stretchToParent();
    auto* shade = catcher->addChild<Image>("Shade");
    shade->stretchToParent();
    shade->setColor(Color::clear());
    catcher->ClickedEvent.add([self] {
        if (Dropdown* d = self.get()) d->hide();
    });
    _blocker = overlayParent()->attachChild(std::move(blocker))->ref();

    auto* list = addChild<Canvas>("Dropdown List");
    list->setOverrideSorting(true);
    list->setSortingOrder(kListSortingOrder);
    // Anchors on the bottom edge and a pivot at the top make the list hang below the dropdown.
    // Three options at height 60 give a height of 180.
    list->setAnchors({0, 0}, {1, 0});
    list->setPivot({0.5f, 1});
    list->setSize({0, _itemHeight * static_cast<float>(_options.size())});
    auto* background = list->addChild<Image>("Background");
    background->stretchToParent();
    for (std::size_t i = 0; i < _options.size(); ++i) {
        auto* item = list->addChild<Button>(fmt::format("Item {}", i));
        item->setAnchors({0, 1}, {1, 1});
        item->setPivot({0.5f, 1});
        item->setSize({0, _itemHeight});
        // Rows step down from the list's top edge: at height 60, row 2 sits at -120.
        item->setLocalPosition(0, -_itemHeight * static_cast<float>(i));
        auto* image = item->addChild<Image>("Background");
        image->stretchToParent();
        auto* label = item->addChild<Label>("Label", _options[i]);
        label->stretchToParent();
        label->setAlignment(Alignment::MIDDLE_LEFT);
        const int index = static_cast<int>(i);
        item->ClickedEvent.add([self, index] {
            if (Dropdown* d = self.get()) {
                d->setValue(index);
                d->hide();
            }
        });
    }
    _list = list->ref();
}

void Dropdown::hide() {
    if (!_expanded) return;
    // Cleared before the destroy calls, so a nested hide() returns at once.
    _expanded = false;
    if (Object* list = _list.get()) list->destroy();
    if (Object* blocker = _blocker.get()) blocker->destroy();
    _list.reset();
    _blocker.reset();
}

void Dropdown::onPointerClick(PointerEventData& data) {
    // Taps on the open list's own background bubble up here; they must not close it.
    if (Object* list = _list.get(); list != nullptr && data.pressTarget != nullptr &&
                                    (data.pressTarget == list || data.pressTarget->isDescendantOf(list))) {
        return;
    }
    if (_expanded) {
        hide();
    } else {
        show();
    }
}

// The blocker lives outside this subtree, so unless it is removed here it would stay up after the
// dropdown is disabled.
void Dropdown::onDisable() {
    Selectable::onDisable();
    hide();
}

void Dropdown::onDestroy() {
    hide();
}

}  // namespace engine

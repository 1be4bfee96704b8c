/*
 * Implements control behaviour beyond single setters: grouped geometry changes, anchoring to a
 * resized parent, user clicks and choices that run their handler after the state changes, memo
 * line access, combo selection and page switching, each notifying through the Component base.
 */
#include "form/controls.h"

#include <utility>

namespace tramor::form {

void Control::setBounds(int left, int top, int width, int height) {
    // One scope around the four setters, so a bounds change gives the view a single notification.
    UpdateScope scope(*this);
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
}

namespace {

// The new start and length along one axis of a control anchored at either end.
std::pair<int, int> followEdge(int start, int length, int delta, bool nearEdge, bool farEdge) {
    // Anchored at both ends the control stretches: width 100 and delta 20 give width 120 at the
    // same start; anchored at the far end only, the start moves by 20; otherwise nothing changes.
    if (farEdge && nearEdge) {
        return {start, length + delta};
    }
    if (farEdge) {
        return {start + delta, length};
    }
    return {start, length};
}

}  // namespace

void Control::followParent(int dx, int dy) {
    const auto [newLeft, newWidth] = followEdge(left_, width_, dx, (anchors_ & kAnchorLeft) != 0,
                                                (anchors_ & kAnchorRight) != 0);
    const auto [newTop, newHeight] = followEdge(top_, height_, dy, (anchors_ & kAnchorTop) != 0,
                                                (anchors_ & kAnchorBottom) != 0);
    setBounds(newLeft, newTop, newWidth, newHeight);
}

void CheckBox::click() {
    setChecked(!checked_);
    if (onClick) {
        onClick();
    }
}

void RadioButton::click() {
    for (RadioButton* other : group_) {
        if (other != this) {
            other->setChecked(false);
        }
    }
    setChecked(true);
    if (onClick) {
        onClick();
    }
}

void Memo::setLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    changed();
}

void Memo::addLine(std::string line) {
    lines_.push_back(std::move(line));
    changed();
}

std::string Memo::line(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) {
        return {};
    }
    return lines_[static_cast<std::size_t>(index)];
}

void ComboBox::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // The old index could point past the new list, so the selection is cleared; the shown text is
    // kept.
    itemIndex_ = -1;
    changed();
}

void ComboBox::setItemIndex(int index) {
    UpdateScope scope(*this);
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        assign(itemIndex_, -1);
        return;
    }
    assign(itemIndex_, index);
    assign(text_, items_[static_cast<std::size_t>(index)]);
}

void ComboBox::choose(int index) {
    setItemIndex(index);
    if (onChange) {
        onChange();
    }
}

void PageControl::showPage(TabSheet& page) {
    // Already active, setActivePage would do nothing, so this notifies anyway to let the view
    // bring the page forward; onShow does not run again.
    if (activePage_ == &page) {
        changed();
        return;
    }
    setActivePage(page);
}

void PageControl::setActivePage(TabSheet& page) {
    if (activePage_ == &page) {
        return;
    }
    activePage_ = &page;
    changed();
    if (page.onShow) {
        page.onShow();
    }
}

}  // namespace tramor::form

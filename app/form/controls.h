#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "form/component.h"

namespace tramor::form {

using Handler = std::function<void()>;

// The parent's edges a control keeps its distance to when the parent grows:
// anchored left and right it widens, right alone it moves along.
enum Anchor : std::uint8_t {
    kAnchorLeft = 1,
    kAnchorTop = 2,
    kAnchorRight = 4,
    kAnchorBottom = 8,
};

// Geometry, visibility and the enabled flag shared by every visible control.
class Control : public Component {
  public:
    using Component::Component;

    bool enabled() const { return enabled_; }
    void setEnabled(bool value) { assign(enabled_, value); }
    bool visible() const { return visible_; }
    void setVisible(bool value) { assign(visible_, value); }
    int left() const { return left_; }
    void setLeft(int value) { assign(left_, value); }
    int top() const { return top_; }
    void setTop(int value) { assign(top_, value); }
    int width() const { return width_; }
    void setWidth(int value) { assign(width_, value); }
    int height() const { return height_; }
    void setHeight(int value) { assign(height_, value); }
    void setBounds(int left, int top, int width, int height);
    const std::string& hint() const { return hint_; }
    void setHint(const std::string& value) { assign(hint_, value); }
    int tag() const { return tag_; }
    void setTag(int value) { assign(tag_, value); }
    // The control this one sits in; its bounds are relative to that parent.
    Control* parent() const { return parent_; }
    void setParent(Control& parent) { parent_ = &parent; }
    std::uint8_t anchors() const { return anchors_; }
    void setAnchors(std::uint8_t anchors) { anchors_ = anchors; }
    // Follows a parent that grew by `dx`, `dy` (shrank when negative).
    void followParent(int dx, int dy);

  private:
    Control* parent_ = nullptr;
    std::uint8_t anchors_ = kAnchorLeft | kAnchorTop;
    bool enabled_ = true;
    bool visible_ = true;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string hint_;
    int tag_ = 0;
};

// Label, group box and tab sheet: a control whose only text is its caption.
class CaptionedControl : public Control {
  public:
    CaptionedControl(std::string name, std::string caption)
        : Control(std::move(name)), caption_(std::move(caption)) {}

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& value) { assign(caption_, value); }

  private:
    std::string caption_;
};

class Label : public CaptionedControl {
  public:
    using CaptionedControl::CaptionedControl;
};

class GroupBox : public CaptionedControl {
  public:
    using CaptionedControl::CaptionedControl;
};

class TabSheet : public CaptionedControl {
  public:
    using CaptionedControl::CaptionedControl;

    bool tabVisible() const { return tabVisible_; }
    void setTabVisible(bool value) { assign(tabVisible_, value); }

    Handler onShow;

  private:
    bool tabVisible_ = true;
};

enum class ButtonKind { Plain, Speed, Bit };

class Button : public CaptionedControl {
  public:
    Button(std::string name, ButtonKind kind, std::string caption = {})
        : CaptionedControl(std::move(name), std::move(caption)), kind_(kind) {}

    ButtonKind kind() const { return kind_; }
    // Colour of the caption's font as 0x00BBGGRR; -1 is the default colour.
    std::int32_t fontColour() const { return fontColour_; }
    void setFontColour(std::int32_t value) { assign(fontColour_, value); }

    void click() const {
        if (onClick) {
            onClick();
        }
    }
    Handler onClick;

  private:
    ButtonKind kind_;
    std::int32_t fontColour_ = -1;
};

class CheckBox : public CaptionedControl {
  public:
    using CaptionedControl::CaptionedControl;

    bool checked() const { return checked_; }
    void setChecked(bool value) { assign(checked_, value); }
    // A user's click: toggles the box, then runs the handler.
    void click();
    Handler onClick;

  private:
    bool checked_ = false;
};

class RadioButton : public CaptionedControl {
  public:
    using CaptionedControl::CaptionedControl;

    bool checked() const { return checked_; }
    void setChecked(bool value) { assign(checked_, value); }
    // A user's click: checks this button, unchecks its group, runs the handler.
    void click();
    void joinGroup(std::vector<RadioButton*> group) { group_ = std::move(group); }
    Handler onClick;

  private:
    bool checked_ = false;
    std::vector<RadioButton*> group_;
};

class Edit : public Control {
  public:
    using Control::Control;

    const std::string& text() const { return text_; }
    void setText(const std::string& value) { assign(text_, value); }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value) { assign(readOnly_, value); }
    // Maximum length in characters; 0 means no limit.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int value) { assign(maxLength_, value); }

  private:
    std::string text_;
    bool readOnly_ = false;
    int maxLength_ = 0;
};

class Memo : public Control {
  public:
    using Control::Control;

    const std::vector<std::string>& lines() const { return lines_; }
    void setLines(std::vector<std::string> lines);
    void addLine(std::string line);
    void clear() { setLines({}); }
    // A line that does not exist reads as the empty text.
    std::string line(int index) const;

  private:
    std::vector<std::string> lines_;
};

class ComboBox : public Control {
  public:
    using Control::Control;

    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items);
    // -1 when no item is selected.
    int itemIndex() const { return itemIndex_; }
    // Selecting an item also shows its text; an index out of range selects nothing.
    void setItemIndex(int index);
    const std::string& text() const { return text_; }
    void setText(const std::string& value) { assign(text_, value); }
    // A user's choice: selects the item, then runs the change handler.
    void choose(int index);

    Handler onChange;

  private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    std::string text_;
};

class ProgressBar : public Control {
  public:
    using Control::Control;

    int max() const { return max_; }
    void setMax(int value) { assign(max_, value); }
    int position() const { return position_; }
    void setPosition(int value) { assign(position_, value); }

  private:
    int max_ = 200;
    int position_ = 0;
};

class PageControl : public Control {
  public:
    using Control::Control;

    void addPage(TabSheet& page) { pages_.push_back(&page); }
    const std::vector<TabSheet*>& pages() const { return pages_; }
    TabSheet* activePage() const { return activePage_; }
    // Makes the page active and runs its show handler, as selecting its tab does.
    void setActivePage(TabSheet& page);
    // The same, and the view shows the page also when it is the active one
    // already while the view shows a page of its own beyond these (the
    // library, the photos).
    void showPage(TabSheet& page);

  private:
    std::vector<TabSheet*> pages_;
    TabSheet* activePage_ = nullptr;
};

// A timer's settings and handler; the view (or a test scheduler) drives it.
class Timer : public Component {
  public:
    Timer(std::string name, int intervalMs, bool enabled)
        : Component(std::move(name)), intervalMs_(intervalMs), enabled_(enabled) {}

    int interval() const { return intervalMs_; }
    void setInterval(int ms) { assign(intervalMs_, ms); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool value) { assign(enabled_, value); }
    void fire() const {
        if (onTimer) {
            onTimer();
        }
    }
    // A number the handler keeps with the timer.
    std::int32_t tag() const { return tag_; }
    void setTag(std::int32_t value) { assign(tag_, value); }
    Handler onTimer;

  private:
    int intervalMs_;
    bool enabled_;
    std::int32_t tag_ = 0;
};

// A small status control used only to hold one named icon.
class StatusIcon : public Control {
  public:
    using Control::Control;

    const std::string& iconName() const { return iconName_; }
    // The holder stays hidden until its first picture is painted.
    void setIconName(const std::string& value) {
        assign(iconName_, value);
        setVisible(true);
    }

  private:
    std::string iconName_;
};

class MenuItem : public CaptionedControl {
  public:
    using CaptionedControl::CaptionedControl;

    void click() const {
        if (onClick) {
            onClick();
        }
    }
    Handler onClick;
};

class PopupMenu : public Component {
  public:
    using Component::Component;

    void addItem(MenuItem& item) { items_.push_back(&item); }
    const std::vector<MenuItem*>& items() const { return items_; }

  private:
    std::vector<MenuItem*> items_;
};

// A picture control; `imgTool` carries the tools menu as its pop-up menu.
class Image : public Control {
  public:
    using Control::Control;

    PopupMenu* popupMenu = nullptr;
};

}  // namespace tramor::form

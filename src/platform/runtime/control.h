// The controls a window model holds: menus, menu items, buttons, panels,
// strings, entries and lines, each under a control number.
#pragma once

#include "platform/runtime/event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korv {

// Control types as the runtime reports them ("is this control a menu item").
enum class ControlType : std::int32_t {
  None = 0,
  String = 1,
  Entry = 2,
  Button = 3,
  Line = 6,
  Panel = 8,
  List = 9,
  Menu = 19,
  Item = 20,
};

// What a menu item does by itself, without a module: the edit actions on the
// focused field and the arrangements of the frame's child windows.
enum class StandardAction : std::int32_t {
  None = 0,
  Cut,
  Copy,
  Paste,
  Tile,
  Cascade,
  ArrangeIcons,
};

// Geometry in window units (see kPixelsPerWindowUnit in view.h).
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Rect&) const = default;
};

struct Font {
  std::string family;       // empty: the window's font
  std::int32_t points = 0;  // 0: the window's size
  bool bold = false;
  std::int32_t color = -1;  // 0x00BBGGRR, -1: the default colour
  bool operator==(const Font&) const = default;
};

// One row of a list: its text, a detail shown beside it (where the row's
// function sits, say), the keys that reach it, and its icon.
struct ListRow {
  std::string text;
  std::string detail;
  std::string keys;
  std::string icon;
  bool operator==(const ListRow&) const = default;
};

// What only some kinds of control use: a menu or menu item, which a frame
// has tens of thousands of, uses none of it. A control has these only once
// one of them is set (see Control::Details).
struct ControlDetails {
  Rect rect;  // strings, entries, buttons, panels, lines
  Font font;
  // Buttons.
  std::string icon;  // "~name" a resource of the program; otherwise a file or theme name
  bool flat = false;
  std::string tooltip;
  bool defaultButton = false;  // Enter presses it
  bool cancelButton = false;   // Escape presses it
  // Entries.
  bool password = false;      // typed characters are not shown
  std::string value;          // the entry's current text, kept up to date from the view
  bool reportsEdits = false;  // every change the user types posts EVENT_CHANGED
  ControlNumber steers = 0;   // the list that the entry's Up, Down, Page Up and Page Down move
  // Menu items and buttons: the keys that choose or press it ("Ctrl+K; F3",
  // several separated by "; "), wherever the focus is in the window.
  std::string shortcut;
  // Lists. The text of an entry or list is its name for assistive technology.
  std::vector<ListRow> rows;
  std::int32_t selected = 0;  // the selected row, from 1; 0: none
  bool clickOpens = false;    // one click opens a row (EVENT_ACCEPTED), not only a double click or Enter

  bool operator==(const ControlDetails&) const = default;
};

// One control: what every control has, and its details, kept apart and made
// only when one is set, so a menu entry costs a few dozen bytes. A control
// without details reads as one whose details are all as new.
struct Control {
  ControlNumber number = 0;
  ControlType type = ControlType::None;
  ControlNumber parent = 0;  // a menu's or item's menu; 0: the window itself (the menu bar)
  // Menu items.
  StandardAction action = StandardAction::None;
  bool separator = false;
  bool visible = false;  // created hidden, shown once set up
  std::string text;

  Control() = default;
  Control(const Control& other)
      : number(other.number),
        type(other.type),
        parent(other.parent),
        action(other.action),
        separator(other.separator),
        visible(other.visible),
        text(other.text),
        details_(other.details_ ? std::make_unique<ControlDetails>(*other.details_) : nullptr) {}
  Control(Control&&) noexcept = default;
  Control& operator=(const Control& other) {
    if (this != &other) *this = Control(other);
    return *this;
  }
  Control& operator=(Control&&) noexcept = default;
  ~Control() = default;

  const ControlDetails& Details() const { return details_ ? *details_ : NoDetails(); }
  // The details to change, made when the control has none yet.
  ControlDetails& EditDetails() {
    if (!details_) details_ = std::make_unique<ControlDetails>();
    return *details_;
  }
  // Lets go of details that are all as new again.
  void DropDefaultDetails() {
    if (details_ && *details_ == NoDetails()) details_.reset();
  }
  bool HasDetails() const { return details_ != nullptr; }

  bool operator==(const Control& other) const {
    return number == other.number && type == other.type && parent == other.parent && action == other.action &&
           separator == other.separator && visible == other.visible && text == other.text &&
           Details() == other.Details();
  }

 private:
  static const ControlDetails& NoDetails() {
    static const ControlDetails none;
    return none;
  }
  std::unique_ptr<ControlDetails> details_;
};

}  // namespace korv

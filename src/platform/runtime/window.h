// Window models: everything the launcher knows about one of its windows.
//
// A Window belongs to the runtime thread that opened it; the procedures of
// that thread change it (caption, controls, status zones, timer, ...) and the
// view draws it. Every change is recorded and handed to the view in one batch
// when the owning thread yields or waits in its accept loop, so a status text
// set thousands of times during a load is drawn once.
//
// The view writes back what the user did to the window's size, position and
// dock state, and to the text of entries (ApplyFromView*), before it posts the
// matching event, so the owning thread reads the current values from the model
// without asking the view. All members lock the window's mutex; a Window may
// therefore be read from any thread, but only its owner opens, runs and closes it.
#pragma once

#include "platform/runtime/control.h"
#include "platform/runtime/event.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korv {

enum class WindowKind : std::int32_t {
  Frame,   // the application frame: menu bar, status bar, child windows
  Tool,    // a tool window that docks on the frame's edges or floats
  Dialog,  // a window of strings, entries and buttons
  Child,   // a window inside the frame's client area
  Splash,  // a caption-less start-up window
};

// Where a tool window stands: docked on one of the frame's four edges, or
// floating. The numbers are the ones saved with a toolbar (TOOLBARGROUP's
// DOCKED, in the settings store) and handed to and from the modules, so a
// value never changes meaning; these are the only definitions of them.
enum class DockState : std::int32_t {
  Left = 1,
  Top = 2,
  Right = 4,
  Bottom = 8,
  Floating = 16,
};
// True when `value` is one of the DockState numbers.
bool IsDockState(std::int32_t value);

using PropertyValue = std::variant<std::int64_t, std::string>;

// Window properties with a meaning in the runtime.
inline constexpr std::int32_t PROP_TABBAR_VISIBLE = 0x7900;  // 1: the frame shows its tab bar

struct StatusZone {
  std::int32_t width = -1;  // window units; -1 takes what the others leave
  std::string text;
  bool operator==(const StatusZone&) const = default;
};

// The window-level part of a model, as handed to the view.
struct WindowState {
  WindowId id = 0;
  ThreadNumber thread = 0;
  WindowKind kind = WindowKind::Dialog;
  std::string caption;
  std::string icon;
  std::string wallpaper;
  Rect rect;             // window units; x and y 0,0 with `centered`: the system chooses
  bool centered = true;  // no position of its own yet
  bool visible = false;
  bool opened = false;
  bool maximized = false;
  DockState dock = DockState::Top;  // tool windows
  std::vector<StatusZone> statusZones;
  bool tabBarVisible = false;
  Font font;
  bool operator==(const WindowState&) const = default;
};

// The controls of one batch, read-only and shared by every copy of the
// batch: the batch of a whole menu bar holds tens of thousands, and the view
// queues what it is handed for its own thread.
class ControlList {
 public:
  ControlList() = default;
  explicit ControlList(std::vector<Control> controls)
      : controls_(controls.empty() ? nullptr
                                   : std::make_shared<const std::vector<Control>>(std::move(controls))) {}

  const Control* begin() const { return controls_ ? controls_->data() : nullptr; }
  const Control* end() const { return controls_ ? controls_->data() + controls_->size() : nullptr; }
  std::size_t size() const { return controls_ ? controls_->size() : 0; }
  bool empty() const { return size() == 0; }
  const Control& operator[](std::size_t index) const { return (*controls_)[index]; }

 private:
  std::shared_ptr<const std::vector<Control>> controls_;
};

// One batch of changes for the view.
struct WindowChanges {
  WindowState state;  // always the current window state
  bool stateChanged = false;
  ControlList controls;                // created or changed, in control-number order
  std::vector<ControlNumber> removed;  // destroyed since the last batch
  std::map<ControlNumber, std::vector<ControlNumber>>
      childOrder;       // parents whose children changed: all children, in order
  bool closed = false;  // the window has gone; the view removes it
  bool Empty() const {
    return !stateChanged && controls.empty() && removed.empty() && childOrder.empty() && !closed;
  }
};

class Window {
 public:
  explicit Window(WindowKind kind);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowId Id() const { return id_; }
  WindowKind Kind() const;
  ThreadNumber Thread() const;

  // Opening puts the window on the calling runtime thread's window list
  // (innermost) and queues its open-window event; it stays invisible until Show.
  void Open();
  // Closing takes it off the thread's list and tells the view; the model keeps
  // its last values for whoever still reads them. Only the owning thread
  // closes a window: from any other thread this is a soft-check failure, and
  // the owner is asked to close it instead (PostClose).
  void Close();
  bool IsOpen() const;
  // Asks the window to close through its own accept loop (as the close box does).
  void PostClose();
  void Show();
  void Hide();
  // Draws pending changes now, without waiting for the thread to yield.
  void Display();

  // Window attributes.
  void SetCaption(std::string caption);
  std::string Caption() const;
  void SetIcon(std::string icon);
  void SetWallpaper(std::string wallpaper);
  void SetFont(Font font);
  void SetMaximized(bool maximized);
  Rect Geometry() const;
  void SetGeometry(Rect rect);
  void SetPosition(std::optional<std::int32_t> x, std::optional<std::int32_t> y);
  void SetSize(std::optional<std::int32_t> width, std::optional<std::int32_t> height);
  std::int32_t X() const { return Geometry().x; }
  std::int32_t Y() const { return Geometry().y; }
  std::int32_t Width() const { return Geometry().width; }
  std::int32_t Height() const { return Geometry().height; }
  DockState Dock() const;
  void SetDock(DockState dock);

  // Status bar: zones numbered from 1.
  void SetStatusZones(std::vector<std::int32_t> widths);
  // Takes a view so that a text set for every row of a long load reuses the
  // zone's storage instead of allocating.
  void SetStatusText(int zone, std::string_view text);
  std::string StatusText(int zone) const;
  int StatusZoneCount() const;

  // Runtime properties by number.
  void SetProperty(std::int32_t property, PropertyValue value);
  std::optional<PropertyValue> Property(std::int32_t property) const;
  std::int64_t PropertyNumber(std::int32_t property, std::int64_t fallback = 0) const;
  bool TabBarVisible() const;

  // Timer in hundredths of a second; 0 stops it. Setting a period starts a new one.
  void SetTimer(std::int32_t hundredths);
  std::int32_t Timer() const;

  // Alert keys: with Escape on, Escape asks a dialog to close.
  void SetEscapeCloses(bool on);
  bool EscapeCloses() const;

  // Controls. Create returns the new control's number: `number` when given and
  // free, the highest number plus one for 0 (or, when the highest number is
  // the largest a control can have, the lowest free number from 1), or 0
  // when `number` is taken.
  // `position` is the place among the parent's children counted from 1; 0 or
  // past the end appends.
  ControlNumber CreateControl(ControlType type, ControlNumber number = 0, ControlNumber parent = 0,
                              std::int32_t position = 0);
  // A menu or menu item made under `parent` at `position` with the next free
  // number, set up and shown, as CreateControl, SetSeparator (a separator)
  // or SetControlText and SetStandardAction, and ShowControl would make it
  // one after the other; in one step, because a frame's menus make tens of
  // thousands of them in a row. The view sees a control only whole anyway.
  ControlNumber CreateShownEntry(ControlType type, ControlNumber parent, std::int32_t position,
                                 std::string_view text, bool separator, StandardAction action);
  // Destroys the controls numbered first..last and everything under them.
  void DestroyControls(ControlNumber first, ControlNumber last);
  ControlNumber HighestControl() const;
  ControlType TypeOf(ControlNumber number) const;
  std::optional<Control> GetControl(ControlNumber number) const;
  std::vector<ControlNumber> Children(ControlNumber parent) const;

  void ShowControl(ControlNumber number, bool visible = true);
  void SetControlText(ControlNumber number, std::string text);
  void SetControlRect(ControlNumber number, Rect rect);
  void SetControlFont(ControlNumber number, Font font);
  void SetSeparator(ControlNumber number, bool separator);
  void SetStandardAction(ControlNumber number, StandardAction action);
  void SetButtonIcon(ControlNumber number, std::string icon);
  void SetButtonFlat(ControlNumber number, bool flat);
  void SetTooltip(ControlNumber number, std::string tooltip);
  void SetDefaultButton(ControlNumber number, bool on);
  void SetCancelButton(ControlNumber number, bool on);
  void SetPassword(ControlNumber number, bool on);
  void SetEntryValue(ControlNumber number, std::string value);
  std::string EntryValue(ControlNumber number) const;
  void SetEntryReportsEdits(ControlNumber number, bool on);
  void SetEntrySteers(ControlNumber number, ControlNumber list);
  void SetShortcut(ControlNumber number, std::string keys);
  void SetListRows(ControlNumber number, std::vector<ListRow> rows);
  // Row from 1, 0 for none; a row past the end selects none.
  void SetListSelection(ControlNumber number, std::int32_t row);
  std::int32_t ListSelection(ControlNumber number) const;
  void SetListClickOpens(ControlNumber number, bool on);

  WindowState State() const;

  // Used by the runtime thread's flush: the changes since the last batch.
  WindowChanges TakeChanges();
  // Used by the accept loop: the open-window event comes before anything
  // else for a window, even events posted to it before it opened.
  bool TakeOpenEvent();
  std::optional<std::int64_t> NextTick() const;  // monotonic hundredths, when the timer runs
  void TickTaken(std::int64_t now);

  // What the user did, written by the view (any thread) before it posts the event.
  // These do not come back to the view as changes.
  void ApplyGeometryFromView(Rect rect);
  void ApplyDockFromView(DockState dock, Rect rect);
  void ApplyEntryFromView(ControlNumber number, std::string value);
  void ApplyListSelectionFromView(ControlNumber number, std::int32_t row);

  // Runs `fn` on the window with this id while it cannot go away; false when
  // there is no such window. For the view, which knows windows only by id.
  static bool WithWindow(WindowId id, const std::function<void(Window&)>& fn);

 private:
  // True on the thread that opened the window, and when none owns it (not
  // opened, or its thread has ended).
  bool OnOwnerThread() const;
  void CloseHere();
  // Sets one field of the window's own state, or of a control; the window or
  // the control counts as changed only when the field's value differs, so the
  // view hears of real changes only.
  template <class Field, class Value>
  void ChangeState(Field WindowState::*field, Value&& value);
  template <class Field, class Value>
  void ChangeControl(ControlNumber number, Field Control::*field, Value&& value);
  template <class Field, class Value>
  void ChangeDetail(ControlNumber number, Field ControlDetails::*field, Value&& value);
  void MarkState() { stateChanged_ = true; }
  void RemoveLocked(ControlNumber number);
  // CreateControl with the lock held; the new control, or null.
  Control* CreateLocked(ControlType type, ControlNumber number, ControlNumber parent, std::int32_t position);

  const WindowId id_;
  mutable std::mutex mutex_;
  WindowState state_;
  // The controls by number. Numbers are mostly handed out densely from 1, a
  // frame's menus making tens of thousands of them; those have slots in
  // pages of 256, each made when a number first needs it, so finding a
  // control costs no search of a tree and a control is no node of its own.
  // Other numbers (0 and below, or very large ones) go in a map.
  class ControlTable {
   public:
    Control* Find(ControlNumber number);
    const Control* Find(ControlNumber number) const;
    bool Contains(ControlNumber number) const { return Find(number) != nullptr; }
    // A new control of the number, which must not be in the table yet,
    // with every other field as a new Control has it.
    Control& Insert(ControlNumber number);
    void Erase(ControlNumber number);
    bool Empty() const { return denseCount_ == 0 && sparse_.empty(); }
    // The highest number in the table; 0 when it is empty.
    ControlNumber Highest() const;
    // The lowest number from 1 that is not in the table; 0 when every one is.
    ControlNumber LowestFree();
    // The numbers from first to last in the table, ascending.
    std::vector<ControlNumber> NumbersBetween(ControlNumber first, ControlNumber last) const;

   private:
    static constexpr std::size_t kPageShift = 8;
    static constexpr std::size_t kPageSlots = std::size_t{1} << kPageShift;
    static constexpr ControlNumber kHighestDense = ControlNumber{1} << 22;
    // A slot whose number is 0 holds no control (0 is never a dense number).
    using Page = std::array<Control, kPageSlots>;
    static bool IsDense(ControlNumber number) { return number >= 1 && number <= kHighestDense; }
    std::vector<std::unique_ptr<Page>> pages_;
    std::size_t denseCount_ = 0;
    ControlNumber highestDense_ = 0;  // 0: no dense number
    std::map<ControlNumber, Control> sparse_;
    // Every number from 1 below this one is in the table, so a search for a
    // free number made again and again does not start over each time.
    ControlNumber freeFrom_ = 1;
  };
  ControlTable controls_;
  std::map<ControlNumber, std::vector<ControlNumber>> children_;
  std::map<std::int32_t, PropertyValue> properties_;
  std::int32_t timerPeriod_ = 0;
  std::int64_t nextTick_ = 0;
  bool escapeCloses_ = false;
  bool openEventPending_ = false;

  // The numbers of controls changed since the last batch. Marking is
  // constant time: a build marks each of tens of thousands of controls a few
  // times in a row, mostly in rising order, and a tree of numbers would
  // allocate a node for each. Duplicates and numbers since destroyed may be
  // in the list; Take sorts it and leaves them out.
  class DirtyNumbers {
   public:
    void Mark(ControlNumber number) {
      if (!numbers_.empty()) {
        if (numbers_.back() == number) return;
        if (numbers_.back() > number) sorted_ = false;
      }
      numbers_.push_back(number);
      // Changed again and again between two batches: keep the list from growing without bound.
      if (numbers_.size() > 2 * compactedSize_ + 64) Compact();
    }
    bool Empty() const { return numbers_.empty(); }
    // Sorted and without duplicates.
    const std::vector<ControlNumber>& Numbers() {
      Compact();
      return numbers_;
    }
    void Clear() {
      numbers_.clear();
      sorted_ = true;
      compactedSize_ = 0;
    }

   private:
    void Compact();
    std::vector<ControlNumber> numbers_;
    bool sorted_ = true;
    std::size_t compactedSize_ = 0;
  };

  bool stateChanged_ = true;
  bool closedPending_ = false;
  DirtyNumbers dirtyControls_;
  std::set<ControlNumber> removedControls_;
  std::set<ControlNumber> dirtyParents_;
  // A build makes runs of entries under one parent: the parent the last
  // control was made under, its children and whether it is in dirtyParents_
  // already, so a run looks its parent up once. Any removal forgets them.
  ControlNumber lastParent_ = 0;
  std::vector<ControlNumber>* lastSiblings_ = nullptr;  // nullptr: look the parent up again
  bool lastParentDirty_ = false;
};

}  // namespace korv

/*
 * Keeps the model of a window and its controls, and gathers what changed in it into batches for
 * the view. Setters write the new value under the window's mutex and mark it; TakeChanges copies
 * the marked parts and clears the marks, so several changes to one control travel as one copy.
 * Values that come back from the view enter through the Apply methods, which mark nothing. Open
 * ties the window to the calling runtime thread, and Close hands the work to that thread when
 * called from another. Calls into the view or a runtime thread are made after the window's mutex
 * is released. Helpers ending in Locked expect the caller to hold it.
 */
#include "platform/runtime/window.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/runtime_log.h"
#include "platform/runtime/soft_assert.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>
#include <utility>

namespace korv {
namespace {

// Ids count up from 1 and are not handed out again, so an event that still names a window already
// gone cannot reach a newer one.
std::atomic<WindowId> gNextWindowId{1};

// Finds windows by id from any thread. The pointers do not own: the constructor enters the window
// and the destructor takes it out, both under this mutex.
struct WindowRegistry {
  std::mutex mutex;
  std::map<WindowId, Window*> windows;
};

WindowRegistry& Windows() {
  static WindowRegistry* registry = new WindowRegistry;  // outlives every window
  return *registry;
}

// Gives `target` the value; false, leaving it alone, when it already has it.
template <class Field, class Value>
bool AssignIfDifferent(Field& target, Value&& value) {
  // The comparison comes before the forward, while the value is still whole; callers use the
  // result to decide whether anything needs marking.
  if (target == value) return false;
  target = std::forward<Value>(value);
  return true;
}

}  // namespace

// Leaves the numbers ascending and without repeats: 5, 3, 5 becomes 3, 5. The sort must come
// first, since std::unique drops only neighbouring repeats; numbers already in order skip it.
void Window::DirtyNumbers::Compact() {
  if (!sorted_) std::sort(numbers_.begin(), numbers_.end());
  numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
  sorted_ = true;
  compactedSize_ = numbers_.size();
}

Control* Window::ControlTable::Find(ControlNumber number) {
  // Borrows the const lookup. Casting the const away is allowed because this overload runs on a
  // table that is not const itself.
  return const_cast<Control*>(std::as_const(*this).Find(number));
}

// Dense numbers are looked up by position: the high bits choose the page and the low bits the
// slot, which needs kPageSlots to be a power of two. A page may be absent, and a slot whose number
// is 0 is free. Other numbers are searched in the ordered map.
const Control* Window::ControlTable::Find(ControlNumber number) const {
  if (IsDense(number)) {
    const auto index = static_cast<std::size_t>(number);
    const std::size_t page = index >> kPageShift;
    if (page >= pages_.size() || !pages_[page]) return nullptr;
    const Control& slot = (*pages_[page])[index & (kPageSlots - 1)];
    return slot.number != 0 ? &slot : nullptr;
  }
  const auto it = sparse_.find(number);
  return it == sparse_.end() ? nullptr : &it->second;
}

// The number must not be in the table yet: a dense number inserted twice would be counted twice,
// and Erase could then no longer tell when the pages are empty. CreateLocked checks this first.
Control& Window::ControlTable::Insert(ControlNumber number) {
  if (!IsDense(number)) {
    Control& control = sparse_[number];
    control.number = number;
    return control;
  }
  const auto index = static_cast<std::size_t>(number);
  const std::size_t page = index >> kPageShift;
  // Growing this vector moves the page pointers, not the pages, so pointers to existing controls
  // stay valid.
  if (page >= pages_.size()) pages_.resize(page + 1);
  if (!pages_[page]) pages_[page] = std::make_unique<Page>();
  // A free slot holds a control as new, but for its number.
  Control& control = (*pages_[page])[index & (kPageSlots - 1)];
  control.number = number;
  ++denseCount_;
  highestDense_ = std::max(highestDense_, number);
  return control;
}

void Window::ControlTable::Erase(ControlNumber number) {
  // This must run before the removal, while Find can still see the number. Lowering freeFrom_ lets
  // LowestFree begin there without overlooking the gap: with freeFrom_ at 9, erasing 4 sets it to
  // 4.
  if (number >= 1 && number < freeFrom_ && Find(number) != nullptr) freeFrom_ = number;
  if (!IsDense(number)) {
    sparse_.erase(number);
    return;
  }
  const auto index = static_cast<std::size_t>(number);
  const std::size_t page = index >> kPageShift;
  if (page >= pages_.size() || !pages_[page]) return;
  Control& slot = (*pages_[page])[index & (kPageSlots - 1)];
  if (slot.number == 0) return;
  // Insert relies on a free slot being as new, so texts and flags of the old control must not stay
  // behind. The reset also puts the number back to 0, which marks the slot free.
  slot = Control{};
  --denseCount_;
  // With the last dense control gone the pages are released and the highest number starts over,
  // sparing the downward search below.
  if (denseCount_ == 0) {
    pages_.clear();
    highestDense_ = 0;
    return;
  }
  while (highestDense_ > 0 && Find(highestDense_) == nullptr) --highestDense_;
}

// Returns 0 for an empty table, but a negative number when negative ones are all there is: with
// just -5 in the table the answer is -5, not 0. CreateLocked allows for that.
ControlNumber Window::ControlTable::Highest() const {
  if (sparse_.empty()) return highestDense_;
  const ControlNumber highestSparse = sparse_.rbegin()->first;
  return denseCount_ == 0 ? highestSparse : std::max(highestDense_, highestSparse);
}

// Moves freeFrom_ past taken numbers and leaves it there, so later calls do not search the same
// stretch again. Returns 0, which is no control's number, when even the largest number is taken.
ControlNumber Window::ControlTable::LowestFree() {
  while (Find(freeFrom_) != nullptr) {
    if (freeFrom_ == std::numeric_limits<ControlNumber>::max()) return 0;
    ++freeFrom_;
  }
  return freeFrom_;
}

// Gives the existing numbers from first to last, both included, in ascending order: sparse numbers
// below 1, then the dense ones, then the sparse ones above them. A reversed range gives an empty
// list.
std::vector<ControlNumber> Window::ControlTable::NumbersBetween(ControlNumber first,
                                                                ControlNumber last) const {
  std::vector<ControlNumber> numbers;
  if (first > last) return numbers;
  for (auto it = sparse_.lower_bound(first); it != sparse_.end() && it->first < 1 && it->first <= last;
       ++it) {
    numbers.push_back(it->first);
  }
  // Stopping at highestDense_ keeps a wide range cheap: for 1 to the largest number, with 40 the
  // highest dense control, 40 slots are looked at. It also keeps the counter from overflowing.
  for (ControlNumber number = std::max<ControlNumber>(first, 1); number <= std::min(last, highestDense_);
       ++number) {
    if (Find(number) != nullptr) numbers.push_back(number);
  }
  for (auto it = sparse_.upper_bound(kHighestDense); it != sparse_.end() && it->first <= last; ++it) {
    if (it->first >= first) numbers.push_back(it->first);
  }
  return numbers;
}

// Checks a raw number before it is used as a DockState. Leaving out a default lets compilers warn
// here when an enumerator is added but not listed.
bool IsDockState(std::int32_t value) {
  switch (static_cast<DockState>(value)) {
    case DockState::Left:
    case DockState::Top:
    case DockState::Right:
    case DockState::Bottom:
    case DockState::Floating:
      return true;
  }
  return false;
}

Window::Window(WindowKind kind) : id_(gNextWindowId.fetch_add(1)) {
  state_.id = id_;
  state_.kind = kind;
  auto& registry = Windows();
  // Once entered, the window can be reached by other threads through WithWindow, so its id and
  // kind are set before this.
  std::lock_guard lock(registry.mutex);
  registry.windows.emplace(id_, this);
}

Window::~Window() {
  if (IsOpen()) {
    // Going away, the window cannot wait for its owner: it closes here.
    KORV_SOFT_ASSERT(lcRuntime, OnOwnerThread(), static_cast<void>(0));
    CloseHere();
  }
  auto& registry = Windows();
  // Waits for a WithWindow call that is still using this window; after the erase no new one can
  // find it.
  std::lock_guard lock(registry.mutex);
  registry.windows.erase(id_);
}

// The registry stays locked while fn runs, which keeps the window from being destroyed under it.
// For the same reason fn must not create or destroy a window or call WithWindow: the mutex is not
// recursive and the thread would block on itself. Returns false, without calling fn, when the id
// is unknown.
bool Window::WithWindow(WindowId id, const std::function<void(Window&)>& fn) {
  auto& registry = Windows();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(id);
  if (it == registry.windows.end()) return false;
  fn(*it->second);
  return true;
}

WindowKind Window::Kind() const {
  std::lock_guard lock(mutex_);
  return state_.kind;
}

ThreadNumber Window::Thread() const {
  std::lock_guard lock(mutex_);
  return state_.thread;
}

void Window::Open() {
  RuntimeThread* thread = CurrentRuntimeThread();
  assert(thread && "a window is opened on a runtime thread");
  {
    std::lock_guard lock(mutex_);
    // Opening an open window changes nothing and leaves it with the thread it has.
    if (state_.opened) return;
    state_.thread = thread->Number();
    state_.opened = true;
    closedPending_ = false;
    // TakeOpenEvent hands this out once for each opening.
    openEventPending_ = true;
    MarkState();
  }
  thread->AddWindow(this);
}

// Owner 0 means the window has not been opened yet. Closing does not reset the owner, so a closed
// window still answers for the thread it was last opened on.
bool Window::OnOwnerThread() const {
  const ThreadNumber owner = Thread();
  // A window whose thread has ended has no owner left to race.
  return owner == 0 || owner == CurrentThreadNumber() || !IsThreadRunning(owner);
}

void Window::Close() {
  // Closed from another thread, the window would leave its owner's accept
  // loop under its feet: the owner is asked to close it, as the close box does.
  KORV_SOFT_ASSERT(lcRuntime, !IsOpen() || OnOwnerThread(), PostClose(); return );
  CloseHere();
}

void Window::CloseHere() {
  ThreadNumber owner;
  {
    std::lock_guard lock(mutex_);
    // A second close ends here, so the thread and the view are not told twice.
    if (!state_.opened) return;
    state_.opened = false;
    // Visibility does not outlast a close: a window opened again stays hidden until Show is
    // called.
    state_.visible = false;
    // Without a period NextTick has no deadline to give, so the closed window makes no more ticks.
    timerPeriod_ = 0;
    closedPending_ = true;
    MarkState();
    owner = state_.thread;
  }
  // FindThread gives nothing when the owner has ended; there is then no list to take the window
  // from, but the view must still be told.
  if (auto thread = FindThread(owner)) thread->RemoveWindow(this);
  // The view hears of the close at once: nothing of this window is drawn again.
  WindowChanges changes = TakeChanges();
  CurrentView().Update(changes);
}

bool Window::IsOpen() const {
  std::lock_guard lock(mutex_);
  return state_.opened;
}

// The event carries the id, not a pointer, so the window may be gone by the time it is reached. A
// window that was never opened has no thread to post to, and nothing happens.
void Window::PostClose() {
  const ThreadNumber owner = Thread();
  if (owner != 0) PostEvent(Event{EVENT_CLOSEWINDOW, id_, 0}, owner);
}

void Window::Show() {
  std::lock_guard lock(mutex_);
  if (!state_.visible) {
    state_.visible = true;
    MarkState();
  }
}

void Window::Hide() {
  std::lock_guard lock(mutex_);
  if (state_.visible) {
    state_.visible = false;
    MarkState();
  }
}

void Window::Display() {
  // Before it opens, the view has no window to draw into: the changes wait
  // for the first batch after Open.
  if (!IsOpen()) return;
  WindowChanges changes = TakeChanges();
  if (!changes.Empty()) CurrentView().Update(changes);
}

// Shared by the setters of plain WindowState fields. Setting the value a field already has marks
// nothing, so repeated calls cause no extra batch.
template <class Field, class Value>
void Window::ChangeState(Field WindowState::*field, Value&& value) {
  std::lock_guard lock(mutex_);
  if (AssignIfDifferent(state_.*field, std::forward<Value>(value))) MarkState();
}

void Window::SetCaption(std::string caption) { ChangeState(&WindowState::caption, std::move(caption)); }

std::string Window::Caption() const {
  std::lock_guard lock(mutex_);
  return state_.caption;
}

void Window::SetIcon(std::string icon) { ChangeState(&WindowState::icon, std::move(icon)); }
void Window::SetWallpaper(std::string wallpaper) {
  ChangeState(&WindowState::wallpaper, std::move(wallpaper));
}
void Window::SetFont(Font font) { ChangeState(&WindowState::font, std::move(font)); }
void Window::SetMaximized(bool maximized) { ChangeState(&WindowState::maximized, maximized); }

Rect Window::Geometry() const {
  std::lock_guard lock(mutex_);
  return state_.rect;
}

// Giving a position ends centring. Unlike the ChangeState setters, this marks the state even when
// the rectangle is the same.
void Window::SetGeometry(Rect rect) {
  std::lock_guard lock(mutex_);
  state_.rect = rect;
  state_.centered = false;
  MarkState();
}

// A coordinate left out keeps its value: from 5, 7 with just x = 10 the window goes to 10, 7.
// Either coordinate ends centring.
void Window::SetPosition(std::optional<std::int32_t> x, std::optional<std::int32_t> y) {
  std::lock_guard lock(mutex_);
  if (x) state_.rect.x = *x;
  if (y) state_.rect.y = *y;
  if (x || y) state_.centered = false;
  MarkState();
}

// Leaves the centred flag alone, so a centred window may change size and still be centred.
void Window::SetSize(std::optional<std::int32_t> width, std::optional<std::int32_t> height) {
  std::lock_guard lock(mutex_);
  if (width) state_.rect.width = *width;
  if (height) state_.rect.height = *height;
  MarkState();
}

DockState Window::Dock() const {
  std::lock_guard lock(mutex_);
  return state_.dock;
}

void Window::SetDock(DockState dock) { ChangeState(&WindowState::dock, dock); }

void Window::SetStatusZones(std::vector<std::int32_t> widths) {
  std::lock_guard lock(mutex_);
  // Zones that remain keep their texts while the widths are replaced; zones beyond the new count
  // are dropped with theirs. Two widths given to three zones remove the third.
  state_.statusZones.resize(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i) state_.statusZones[i].width = widths[i];
  MarkState();
}

void Window::SetStatusText(int zone, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (zone < 1) return;
  // Zones count from 1, and a text for a zone that does not exist yet makes it and those before
  // it: zone 4 of a window with two zones adds zones 3 and 4.
  if (static_cast<std::size_t>(zone) > state_.statusZones.size()) state_.statusZones.resize(zone);
  auto& target = state_.statusZones[zone - 1].text;
  if (target != text) {
    target.assign(text);
    MarkState();
  }
}

std::string Window::StatusText(int zone) const {
  std::lock_guard lock(mutex_);
  if (zone < 1 || static_cast<std::size_t>(zone) > state_.statusZones.size()) return {};
  return state_.statusZones[zone - 1].text;
}

int Window::StatusZoneCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(state_.statusZones.size());
}

void Window::SetProperty(std::int32_t property, PropertyValue value) {
  std::lock_guard lock(mutex_);
  // The view is handed state_, not properties_, so this property is mirrored there. A value that
  // is not a number counts as 0 and hides the tab bar. Other properties are just stored and mark
  // nothing.
  if (property == PROP_TABBAR_VISIBLE) {
    const bool visible = std::holds_alternative<std::int64_t>(value) && std::get<std::int64_t>(value) != 0;
    if (state_.tabBarVisible != visible) {
      state_.tabBarVisible = visible;
      MarkState();
    }
  }
  properties_[property] = std::move(value);
}

std::optional<PropertyValue> Window::Property(std::int32_t property) const {
  std::lock_guard lock(mutex_);
  auto it = properties_.find(property);
  if (it == properties_.end()) return std::nullopt;
  return it->second;
}

// The fallback stands in both for a property that was not set and for one holding something other
// than a number.
std::int64_t Window::PropertyNumber(std::int32_t property, std::int64_t fallback) const {
  auto value = Property(property);
  if (!value || !std::holds_alternative<std::int64_t>(*value)) return fallback;
  return std::get<std::int64_t>(*value);
}

bool Window::TabBarVisible() const {
  std::lock_guard lock(mutex_);
  return state_.tabBarVisible;
}

// Zero or a negative period turns the timer off. The first tick is due one full period after this
// call: at clock 5000, a period of 200 gives 5200. Calling again with the same period starts the
// wait over.
void Window::SetTimer(std::int32_t hundredths) {
  ThreadNumber owner;
  {
    std::lock_guard lock(mutex_);
    timerPeriod_ = std::max(0, hundredths);
    nextTick_ = CurrentClock().Now().monotonic + timerPeriod_;
    owner = state_.thread;
  }
  // The owning thread may be waiting with an old deadline, or with none.
  if (auto thread = FindThread(owner)) thread->Wake();
}

std::int32_t Window::Timer() const {
  std::lock_guard lock(mutex_);
  return timerPeriod_;
}

// Reads and clears the flag under one lock, so one opening yields true once.
bool Window::TakeOpenEvent() {
  std::lock_guard lock(mutex_);
  const bool pending = openEventPending_;
  openEventPending_ = false;
  return pending;
}

std::optional<std::int64_t> Window::NextTick() const {
  std::lock_guard lock(mutex_);
  if (timerPeriod_ <= 0) return std::nullopt;
  return nextTick_;
}

// With a period of 100, a tick due at 5100 but taken at 5350 puts the next at 5450; the ticks
// missed between are not made up.
void Window::TickTaken(std::int64_t now) {
  std::lock_guard lock(mutex_);
  // The next tick counts from now, so a late loop never owes a second tick.
  nextTick_ = now + timerPeriod_;
}

void Window::SetEscapeCloses(bool on) {
  std::lock_guard lock(mutex_);
  escapeCloses_ = on;
}

bool Window::EscapeCloses() const {
  std::lock_guard lock(mutex_);
  return escapeCloses_;
}

// Returns the number of the new control, or 0 when the wanted number is taken or no number is
// left.
ControlNumber Window::CreateControl(ControlType type, ControlNumber number, ControlNumber parent,
                                    std::int32_t position) {
  std::lock_guard lock(mutex_);
  const Control* control = CreateLocked(type, number, parent, position);
  return control == nullptr ? 0 : control->number;
}

// Makes and fills the entry under a single lock, so no batch can carry it half made. CreateLocked
// has already marked the control, and TakeChanges copies it later, so the fields set here need no
// mark of their own. A separator takes neither text nor action.
ControlNumber Window::CreateShownEntry(ControlType type, ControlNumber parent, std::int32_t position,
                                       std::string_view text, bool separator, StandardAction action) {
  std::lock_guard lock(mutex_);
  Control* control = CreateLocked(type, 0, parent, position);
  if (control == nullptr) return 0;
  if (separator) {
    control->separator = true;
  } else {
    control->text.assign(text);
    control->action = action;
  }
  control->visible = true;
  return control->number;
}

Control* Window::CreateLocked(ControlType type, ControlNumber number, ControlNumber parent,
                              std::int32_t position) {
  if (number == 0) {
    // Number 0 asks for the next one after the highest, not for the first gap: with 3 and 7
    // present it is 8. If all numbers are negative, it is 1.
    const ControlNumber highest = controls_.Highest();
    // One past the largest number would overflow: a control given that
    // number must not stop the window from making more.
    number = highest < std::numeric_limits<ControlNumber>::max() ? std::max<ControlNumber>(1, highest + 1)
                                                                 : controls_.LowestFree();
    if (number == 0) return nullptr;
  } else if (controls_.Contains(number)) {
    return nullptr;
  }
  // A control under a parent that is not there goes to the top level.
  KORV_SOFT_ASSERT(lcRuntime, parent == 0 || controls_.Contains(parent), parent = 0);
  // The parent was checked before this insertion, so a control that names itself as parent is not
  // found there and goes to the top level instead of forming a loop.
  Control& control = controls_.Insert(number);
  control.type = type;
  control.parent = parent;

  // Remembers the sibling list of the last parent, so making many controls in a row under one
  // parent skips the lookup. RemoveLocked drops this pointer because it erases lists from
  // children_.
  if (lastSiblings_ == nullptr || lastParent_ != parent) {
    lastSiblings_ = &children_[parent];
    lastParent_ = parent;
    lastParentDirty_ = false;
  }
  auto& siblings = *lastSiblings_;
  // Positions count from 1; zero, a negative one or one past the end appends. Putting 9 at
  // position 2 of 4, 5, 6 gives 4, 9, 5, 6.
  if (position <= 0 || static_cast<std::size_t>(position) > siblings.size()) {
    siblings.push_back(number);
  } else {
    siblings.insert(siblings.begin() + (position - 1), number);
  }
  dirtyControls_.Mark(number);
  // A number destroyed and made again before the next batch must not be reported as removed, since
  // the control exists again.
  if (!removedControls_.empty()) removedControls_.erase(number);
  if (!lastParentDirty_) {
    dirtyParents_.insert(parent);
    lastParentDirty_ = true;
  }
  return &control;
}

// Removes a control with everything below it, children first. An unknown number is ignored, which
// lets DestroyControls pass numbers that went with their parent.
void Window::RemoveLocked(ControlNumber number) {
  const Control* control = controls_.Find(number);
  if (control == nullptr) return;
  lastSiblings_ = nullptr;
  if (auto kids = children_.find(number); kids != children_.end()) {
    // Works on a copy because removing a child takes it out of this very list.
    const std::vector<ControlNumber> copy = kids->second;
    for (ControlNumber child : copy) RemoveLocked(child);
    children_.erase(number);
  }
  // The pointer is still good after the children went: the pages are cleared when no dense control
  // is left, and this one still counts, while sparse entries stay where they are.
  const ControlNumber parent = control->parent;
  auto& siblings = children_[parent];
  siblings.erase(std::remove(siblings.begin(), siblings.end(), number), siblings.end());
  dirtyParents_.insert(parent);
  // Removing the children marked this control as a parent whose order changed; it is going away,
  // so its order need not be sent.
  dirtyParents_.erase(number);
  controls_.Erase(number);
  removedControls_.insert(number);
}

// Controls below a doomed one go too, even when their numbers lie outside the range: destroying 10
// to 12 also removes 50 if it is a child of 10.
void Window::DestroyControls(ControlNumber first, ControlNumber last) {
  std::lock_guard lock(mutex_);
  const std::vector<ControlNumber> doomed = controls_.NumbersBetween(first, last);
  for (ControlNumber number : doomed) RemoveLocked(number);
}

ControlNumber Window::HighestControl() const {
  std::lock_guard lock(mutex_);
  return controls_.Highest();
}

ControlType Window::TypeOf(ControlNumber number) const {
  std::lock_guard lock(mutex_);
  const Control* control = controls_.Find(number);
  return control == nullptr ? ControlType::None : control->type;
}

// Returns a copy, so the caller can read it without the lock; later changes to the control do not
// show in it.
std::optional<Control> Window::GetControl(ControlNumber number) const {
  std::lock_guard lock(mutex_);
  const Control* control = controls_.Find(number);
  if (control == nullptr) return std::nullopt;
  return *control;
}

std::vector<ControlNumber> Window::Children(ControlNumber parent) const {
  std::lock_guard lock(mutex_);
  auto it = children_.find(parent);
  return it == children_.end() ? std::vector<ControlNumber>{} : it->second;
}

template <class Field, class Value>
void Window::ChangeControl(ControlNumber number, Field Control::*field, Value&& value) {
  std::lock_guard lock(mutex_);
  Control* control = controls_.Find(number);
  KORV_SOFT_ASSERT(lcRuntime, control != nullptr, return );  // a stale number changes nothing
  if (AssignIfDifferent(control->*field, std::forward<Value>(value))) dirtyControls_.Mark(number);
}

// Counterpart of ChangeControl for the fields kept in ControlDetails. The comparison goes through
// Details(), so an unchanged value returns before EditDetails() is called. DropDefaultDetails()
// closes the edit, as it does in the Apply methods.
template <class Field, class Value>
void Window::ChangeDetail(ControlNumber number, Field ControlDetails::*field, Value&& value) {
  std::lock_guard lock(mutex_);
  Control* control = controls_.Find(number);
  KORV_SOFT_ASSERT(lcRuntime, control != nullptr, return );  // a stale number changes nothing
  if (control->Details().*field == value) return;
  control->EditDetails().*field = std::forward<Value>(value);
  control->DropDefaultDetails();
  dirtyControls_.Mark(number);
}

void Window::ShowControl(ControlNumber number, bool visible) {
  ChangeControl(number, &Control::visible, visible);
}
void Window::SetControlText(ControlNumber number, std::string text) {
  ChangeControl(number, &Control::text, std::move(text));
}
void Window::SetControlRect(ControlNumber number, Rect rect) {
  ChangeDetail(number, &ControlDetails::rect, rect);
}
void Window::SetControlFont(ControlNumber number, Font font) {
  ChangeDetail(number, &ControlDetails::font, std::move(font));
}
void Window::SetSeparator(ControlNumber number, bool separator) {
  ChangeControl(number, &Control::separator, separator);
}
void Window::SetStandardAction(ControlNumber number, StandardAction action) {
  ChangeControl(number, &Control::action, action);
}
void Window::SetButtonIcon(ControlNumber number, std::string icon) {
  ChangeDetail(number, &ControlDetails::icon, std::move(icon));
}
void Window::SetButtonFlat(ControlNumber number, bool flat) {
  ChangeDetail(number, &ControlDetails::flat, flat);
}
void Window::SetTooltip(ControlNumber number, std::string tooltip) {
  ChangeDetail(number, &ControlDetails::tooltip, std::move(tooltip));
}
void Window::SetDefaultButton(ControlNumber number, bool on) {
  ChangeDetail(number, &ControlDetails::defaultButton, on);
}
void Window::SetCancelButton(ControlNumber number, bool on) {
  ChangeDetail(number, &ControlDetails::cancelButton, on);
}
void Window::SetPassword(ControlNumber number, bool on) {
  ChangeDetail(number, &ControlDetails::password, on);
}
void Window::SetEntryValue(ControlNumber number, std::string value) {
  ChangeDetail(number, &ControlDetails::value, std::move(value));
}

void Window::SetEntryReportsEdits(ControlNumber number, bool on) {
  ChangeDetail(number, &ControlDetails::reportsEdits, on);
}
void Window::SetEntrySteers(ControlNumber number, ControlNumber list) {
  ChangeDetail(number, &ControlDetails::steers, list);
}
void Window::SetShortcut(ControlNumber number, std::string keys) {
  ChangeDetail(number, &ControlDetails::shortcut, std::move(keys));
}
// Keeps the selected row if the new list still reaches it, else takes the first row, or 0 for an
// empty list: row 5 with three new rows becomes 1, while 0 stays 0. The lock is released before
// ChangeDetail, which takes the same mutex itself, and the size is read before the rows are moved
// away.
void Window::SetListRows(ControlNumber number, std::vector<ListRow> rows) {
  std::int32_t selected = 0;
  {
    std::lock_guard lock(mutex_);
    const Control* control = controls_.Find(number);
    KORV_SOFT_ASSERT(lcRuntime, control != nullptr, return );
    selected = control->Details().selected;
    if (selected > static_cast<std::int32_t>(rows.size())) selected = rows.empty() ? 0 : 1;
  }
  ChangeDetail(number, &ControlDetails::rows, std::move(rows));
  ChangeDetail(number, &ControlDetails::selected, selected);
}
void Window::SetListSelection(ControlNumber number, std::int32_t row) {
  {
    std::lock_guard lock(mutex_);
    const Control* control = controls_.Find(number);
    KORV_SOFT_ASSERT(lcRuntime, control != nullptr, return );
    // Rows count from 1 up to the number of rows; anything outside becomes 0, no selection.
    if (row < 0 || row > static_cast<std::int32_t>(control->Details().rows.size())) row = 0;
  }
  ChangeDetail(number, &ControlDetails::selected, row);
}
void Window::SetListClickOpens(ControlNumber number, bool on) {
  ChangeDetail(number, &ControlDetails::clickOpens, on);
}
// Answers 0 both for a list without a selection and for an unknown control.
std::int32_t Window::ListSelection(ControlNumber number) const {
  std::lock_guard lock(mutex_);
  const Control* control = controls_.Find(number);
  return control == nullptr ? 0 : control->Details().selected;
}

std::string Window::EntryValue(ControlNumber number) const {
  std::lock_guard lock(mutex_);
  const Control* control = controls_.Find(number);
  return control == nullptr ? std::string{} : control->Details().value;
}

WindowState Window::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Copying and clearing happen under one lock, so a change made meanwhile by another thread falls
// into this batch or the next and is not lost. The state is copied even when unchanged;
// stateChanged tells the two cases apart.
WindowChanges Window::TakeChanges() {
  std::lock_guard lock(mutex_);
  WindowChanges changes;
  changes.state = state_;
  changes.stateChanged = stateChanged_;
  changes.closed = closedPending_;
  std::vector<Control> controls;
  const std::vector<ControlNumber>& dirty = dirtyControls_.Numbers();
  controls.reserve(dirty.size());
  for (ControlNumber number : dirty) {
    // A control marked and then destroyed is still among the dirty numbers; it is skipped here and
    // reported through removed.
    if (const Control* control = controls_.Find(number)) controls.push_back(*control);
  }
  changes.controls = ControlList(std::move(controls));
  changes.removed.assign(removedControls_.begin(), removedControls_.end());
  for (ControlNumber parent : dirtyParents_) {
    auto it = children_.find(parent);
    changes.childOrder[parent] = it == children_.end() ? std::vector<ControlNumber>{} : it->second;
  }
  stateChanged_ = false;
  closedPending_ = false;
  dirtyControls_.Clear();
  removedControls_.clear();
  dirtyParents_.clear();
  // The remembered sibling list stays valid, but its parent is no longer in dirtyParents_. Without
  // this reset, the next control made under the same parent would not have its order sent.
  lastParentDirty_ = false;
  return changes;
}

// The view already shows this rectangle, so the state is not marked and the change is not echoed
// back. It does travel along when something else marks the state.
void Window::ApplyGeometryFromView(Rect rect) {
  std::lock_guard lock(mutex_);
  state_.rect = rect;
  state_.centered = false;
}

void Window::ApplyDockFromView(DockState dock, Rect rect) {
  std::lock_guard lock(mutex_);
  state_.dock = dock;
  state_.rect = rect;
  state_.centered = false;
}

// Takes over what was typed without marking the control, so the view is not sent its own text. An
// unknown number is passed over quietly, where ChangeDetail would assert.
void Window::ApplyEntryFromView(ControlNumber number, std::string value) {
  std::lock_guard lock(mutex_);
  Control* control = controls_.Find(number);
  if (control == nullptr || control->Details().value == value) return;
  control->EditDetails().value = std::move(value);
  control->DropDefaultDetails();
}

// A row outside the list is ignored and the old selection stays, unlike SetListSelection, which
// turns it into 0. Nothing is marked, as the view already shows the row.
void Window::ApplyListSelectionFromView(ControlNumber number, std::int32_t row) {
  std::lock_guard lock(mutex_);
  Control* control = controls_.Find(number);
  if (control == nullptr || row < 0 || row > static_cast<std::int32_t>(control->Details().rows.size()) ||
      control->Details().selected == row) {
    return;
  }
  control->EditDetails().selected = row;
  control->DropDefaultDetails();
}

}  // namespace korv

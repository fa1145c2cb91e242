/*
 * Runs a window's life: Init resets the state, Ask feeds events to TakeEvent until something ends
 * the loop, and Kill closes the window. The window must be handed over with Open(window, owner)
 * before Ask starts, since Ask returns at once without one.
 */
#include "platform/classes/window_manager.h"

#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"

#include <cassert>

namespace korv {

std::int32_t WindowManager::Run() {
  if (Init() != LEVEL_BENIGN) return RESPONSE;
  Ask();
  Kill();
  return RESPONSE;
}

std::int32_t WindowManager::Init() {
  loopEnds_ = false;
  killed_ = false;
  opened_ = false;
  RESPONSE = RESPONSE_NONE;
  return LEVEL_BENIGN;
}

void WindowManager::Open(Window& window, Window* owner) {
  window_ = &window;
  window.Open();
  // Only items added before this call get their Init here; the window is already set and opened by
  // then.
  for (WindowItem* item : items_) item->Init(*this);
}

void WindowManager::SetAlerts() {
  // Escape gives up a dialog; the frame and tool windows close only on request.
  if (window_ && window_->Kind() == WindowKind::Dialog) window_->SetEscapeCloses(true);
}

void WindowManager::AddItem(WindowItem& item) { items_.push_back(&item); }

void WindowManager::PostCompleted() {
  RESPONSE = RESPONSE_COMPLETED;
  loopEnds_ = true;
}

void WindowManager::Ask() {
  RuntimeThread* thread = CurrentRuntimeThread();
  assert(thread && "a window is run on a runtime thread");
  if (!window_ || !thread) return;
  while (!loopEnds_) {
    std::optional<Event> next = thread->NextEventFor(*window_);
    if (!next) break;  // the window was closed under us
    event_ = *next;
    if (TakeEvent() != LEVEL_BENIGN) break;
  }
}

std::int32_t WindowManager::TakeEvent() {
  for (WindowItem* item : items_) {
    // A taken event is hidden from later items and from the manager's own steps, yet the loop goes
    // on, so an item that takes a close event keeps the loop running.
    if (item->TakeEvent(*this, event_) != LEVEL_BENIGN) return LEVEL_BENIGN;  // the item took it
  }
  return event_.IsFieldEvent() ? TakeFieldEvent() : TakeWindowEvent();
}

std::int32_t WindowManager::TakeWindowEvent() {
  switch (event_.code) {
    case EVENT_OPENWINDOW:
      if (!opened_) {
        opened_ = true;
        Open();
      }
      break;
    case EVENT_CLOSEWINDOW:
    case EVENT_CLOSEDOWN:
      // Keeps a response that is already set, such as RESPONSE_COMPLETED.
      if (RESPONSE == RESPONSE_NONE) RESPONSE = RESPONSE_CANCELLED;
      loopEnds_ = true;
      break;
    default:
      break;
  }
  return LEVEL_BENIGN;
}

std::int32_t WindowManager::TakeFieldEvent() { return LEVEL_BENIGN; }

void WindowManager::Open() {
  if (window_) window_->Show();
}

std::int32_t WindowManager::Kill() {
  // A second call does nothing, so the items and the window are closed once per Init.
  if (killed_) return LEVEL_NOTIFY;
  killed_ = true;
  for (WindowItem* item : items_) item->Kill();
  if (window_) window_->Close();
  return LEVEL_BENIGN;
}

}  // namespace korv

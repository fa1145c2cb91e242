// The window manager: the steps every window of the launcher is run by.
//
// A window procedure makes a manager (a class derived from WindowManager that
// overrides the steps it needs), hands it its window and calls Run:
//
//   Run:  Init ── non-zero level ──▶ return (the window never opens, Kill does not run)
//          │ 0
//          ▼
//         Ask: the accept loop of the window, one event at a time
//          │     open-window event ─▶ TakeEvent ─▶ TakeWindowEvent ─▶ (platform) Open step
//          │     other window events ─▶ TakeEvent ─▶ TakeWindowEvent
//          │     field events ───────▶ TakeEvent ─▶ TakeFieldEvent
//          │     close-window event ─▶ the loop ends after TakeWindowEvent
//          ▼
//         Kill: the window is closed; its model stays readable for the manager
//          ▼
//         return RESPONSE
//
// Steps return a level: 0 goes on. A non-zero level from TakeEvent ends the loop.
// Registered items (AddItem) see every event before the manager's own steps.
#pragma once

#include "platform/runtime/event.h"

#include <cstdint>
#include <vector>

namespace korv {

class Window;
class ErrorClass;

// Requests and responses passed between window procedures.
inline constexpr std::int32_t REQUEST_NONE = 0;
inline constexpr std::int32_t RESPONSE_NONE = 0;
inline constexpr std::int32_t RESPONSE_COMPLETED = 1;  // closed with OK
inline constexpr std::int32_t RESPONSE_CANCELLED = 2;  // closed any other way

inline constexpr std::int32_t LEVEL_BENIGN = 0;
inline constexpr std::int32_t LEVEL_NOTIFY = 1;
inline constexpr std::int32_t LEVEL_FATAL = 3;  // used by Init for a window that is switched off

// Something that takes part in a window's events besides the manager itself.
class WindowItem {
 public:
  virtual ~WindowItem() = default;
  virtual void Init(class WindowManager& manager) {}
  // Sees each event before the manager's steps; a non-zero level stops it there.
  virtual std::int32_t TakeEvent(class WindowManager& manager, const Event& event) { return LEVEL_BENIGN; }
  virtual void Kill() {}
};

class WindowManager {
 public:
  WindowManager() = default;
  virtual ~WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Init, Ask and Kill in that order; returns RESPONSE.
  std::int32_t Run();

  // The steps. Derived managers call the platform's step of the same name.
  virtual std::int32_t Init();
  virtual void Ask();
  virtual std::int32_t TakeEvent();
  virtual std::int32_t TakeWindowEvent();
  virtual std::int32_t TakeFieldEvent();
  virtual void Open();  // the open-window step: shows the window
  virtual std::int32_t Kill();

  // Hands the manager its window and opens it on this thread (owner: unused
  // for now, a window has no owner window in the launcher).
  void Open(Window& window, Window* owner);
  void SetAlerts();
  void AddItem(WindowItem& item);
  // Ends the accept loop after the current event.
  void PostCompleted();

  Window* GetWindow() const { return window_; }
  const Event& CurrentEvent() const { return event_; }
  std::int32_t EventCode() const { return event_.code; }
  ControlNumber Field() const { return event_.control; }
  bool Opened() const { return opened_; }

  // Links the launcher's window procedures use.
  std::int32_t REQUEST = REQUEST_NONE;
  std::int32_t RESPONSE = RESPONSE_NONE;
  ControlNumber FIRSTFIELD = 0;
  std::int32_t* VCRREQUEST = nullptr;
  ErrorClass* ERRORS = nullptr;

 private:
  Window* window_ = nullptr;
  Event event_;
  std::vector<WindowItem*> items_;
  bool opened_ = false;
  bool killed_ = false;
  bool loopEnds_ = false;
};

}  // namespace korv

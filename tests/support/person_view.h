// The person at the screen, for tests of windows that wait for one: a view
// that says a person is there and answers dialogs from a script.
#pragma once

#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"
#include "platform/runtime/window.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korv::test {

// How the person leaves the log-in window after filling it in.
enum class Press { Ok, Cancel, Escape, CloseBox };

struct Answer {
  std::string userId;
  std::string password;
  std::string company;
  Press press = Press::Ok;
};

// The person at the screen: a view that says a person is there and, each
// time the log-in window is shown or a message box in front of it is
// answered, types the next answer of its script into the three entries and
// presses a button, as the Qt view would report it. Entries and buttons are
// found the way a person finds them: entries from top to bottom, OK as the
// default button, Cancel as the cancel button.
class PersonView final : public korv::View {
 public:
  explicit PersonView(std::vector<Answer> script) : script_(script.begin(), script.end()) {}

  struct Seen {
    korv::WindowState state;
    std::map<korv::ControlNumber, korv::Control> controls;
    std::vector<std::string> primed;  // entry values when first shown, top to bottom
    bool shown = false;
    bool closed = false;
  };

  bool Interactive() const override { return true; }

  void Update(const korv::WindowChanges& changes) override {
    korv::WindowId act = 0;
    korv::WindowId closeFrame = 0;
    korv::ThreadNumber frameThread = 0;
    {
      std::lock_guard lock(mutex_);
      Seen& seen = windows_[changes.state.id];
      seen.state = changes.state;
      for (const korv::Control& control : changes.controls) seen.controls[control.number] = control;
      for (korv::ControlNumber removed : changes.removed) seen.controls.erase(removed);
      if (changes.closed) seen.closed = true;
      // The person has no work to do in the main window: as soon as it is on
      // the screen they close it again, which takes them back to the log-in.
      if (!seen.shown && !seen.closed && seen.state.visible && seen.state.kind == korv::WindowKind::Frame) {
        seen.shown = true;
        closeFrame = changes.state.id;
        frameThread = changes.state.thread;
      }
      if (!seen.shown && !seen.closed && seen.state.visible && seen.state.kind == korv::WindowKind::Dialog) {
        seen.shown = true;
        for (const korv::Control* entry : EntriesLocked(seen)) seen.primed.push_back(entry->Details().value);
        dialog_ = changes.state.id;
        act = dialog_;
      }
    }
    if (act != 0) Act(act);
    if (closeFrame != 0) korv::PostEvent({korv::EVENT_CLOSEWINDOW, closeFrame, 0}, frameThread);
  }

  std::int32_t MessageBox(const korv::MessageBoxRequest& request) override {
    korv::WindowId dialog = 0;
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(request);
      dialog = dialog_;
    }
    if (dialog != 0) Act(dialog);
    return korv::BUTTON_OK;
  }

  void SetBusyCursor(bool) override {}

  std::vector<korv::MessageBoxRequest> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<Seen> Dialogs() const {
    std::lock_guard lock(mutex_);
    std::vector<Seen> dialogs;
    for (const auto& [id, seen] : windows_) {
      if (seen.state.kind == korv::WindowKind::Dialog) dialogs.push_back(seen);
    }
    return dialogs;
  }
  std::size_t AnswersLeft() const {
    std::lock_guard lock(mutex_);
    return script_.size();
  }
  // True when the window asked for more answers than the script had; the
  // window was then closed so the test could end.
  bool RanOutOfAnswers() const { return ranOut_.load(); }

 private:
  static std::vector<const korv::Control*> EntriesLocked(const Seen& seen) {
    std::vector<const korv::Control*> entries;
    for (const auto& [number, control] : seen.controls) {
      if (control.type == korv::ControlType::Entry) entries.push_back(&control);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const korv::Control* a, const korv::Control* b) {
      return a->Details().rect.y < b->Details().rect.y;
    });
    return entries;
  }

  void Act(korv::WindowId id) {
    std::optional<Answer> answer;
    std::vector<korv::ControlNumber> entries;
    korv::ControlNumber ok = 0;
    korv::ControlNumber cancel = 0;
    korv::ThreadNumber thread = 0;
    {
      std::lock_guard lock(mutex_);
      const Seen& seen = windows_[id];
      thread = seen.state.thread;
      for (const korv::Control* entry : EntriesLocked(seen)) entries.push_back(entry->number);
      for (const auto& [number, control] : seen.controls) {
        if (control.type != korv::ControlType::Button) continue;
        if (control.Details().defaultButton) ok = number;
        if (control.Details().cancelButton) cancel = number;
      }
      if (!script_.empty()) {
        answer = script_.front();
        script_.pop_front();
      }
    }
    if (!answer) {
      ranOut_.store(true);
      korv::PostEvent({korv::EVENT_CLOSEWINDOW, id, 0}, thread);
      return;
    }
    const std::string values[] = {answer->userId, answer->password, answer->company};
    korv::Window::WithWindow(id, [&](korv::Window& window) {
      for (std::size_t i = 0; i < entries.size() && i < 3; ++i)
        window.ApplyEntryFromView(entries[i], values[i]);
    });
    switch (answer->press) {
      case Press::Ok:
        korv::PostEvent({korv::EVENT_ACCEPTED, id, ok}, thread);
        break;
      case Press::Cancel:
        korv::PostEvent({korv::EVENT_ACCEPTED, id, cancel}, thread);
        break;
      case Press::Escape: {
        // Escape presses the cancel button; without one it closes a window that allows it.
        if (cancel != 0) {
          korv::PostEvent({korv::EVENT_ACCEPTED, id, cancel}, thread);
          break;
        }
        bool closes = false;
        korv::Window::WithWindow(id, [&](korv::Window& window) { closes = window.EscapeCloses(); });
        if (closes) korv::PostEvent({korv::EVENT_CLOSEWINDOW, id, 0}, thread);
        break;
      }
      case Press::CloseBox:
        korv::PostEvent({korv::EVENT_CLOSEWINDOW, id, 0}, thread);
        break;
    }
  }

  mutable std::mutex mutex_;
  std::deque<Answer> script_;
  std::map<korv::WindowId, Seen> windows_;
  std::vector<korv::MessageBoxRequest> messages_;
  korv::WindowId dialog_ = 0;
  std::atomic<bool> ranOut_{false};
};

}  // namespace korv::test

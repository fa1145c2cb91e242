/*
 * Keeps the application-wide settings in one object built on first use, and passes message boxes,
 * busy cursor changes and property changes on to the current view. The strings and the property
 * map share one mutex, while the busy flag is atomic and needs no lock. The view is called with
 * that mutex released, so it can read these settings back without a deadlock.
 */
#include "platform/runtime/runtime.h"

#include "platform/runtime/thread.h"

#include <atomic>
#include <map>
#include <mutex>

namespace korv {
namespace {

struct ApplicationState {
  std::mutex mutex;
  std::string helpFile;
  std::string resourceFolder;
  std::map<std::int32_t, PropertyValue> properties;
  std::atomic<bool> busy{false};
};

ApplicationState& App() {
  static ApplicationState state;
  return state;
}

}  // namespace

std::int32_t Message(const std::string& text, const std::string& caption, MessageIcon icon,
                     std::int32_t buttons, std::int32_t defaultButton) {
  if (buttons == 0) buttons = BUTTON_OK;
  // A default of 0, or one that names no button of the set, gives way to the lowest set bit:
  // buttons 6 (binary 110) & -6 leaves 2.
  if ((defaultButton & buttons) == 0) {
    // The first button of the set answers when none is named.
    defaultButton = buttons & -buttons;
  }
  // What the caller changed so far is drawn before the box appears over it.
  if (RuntimeThread* thread = CurrentRuntimeThread()) thread->FlushViewChanges();
  return CurrentView().MessageBox({text, caption, icon, buttons, defaultButton});
}

void SetBusyCursor(bool busy) {
  // exchange returns the previous state, so the view hears of real changes only. Calls are not
  // counted: one false ends the busy state, however many times true was set before.
  if (App().busy.exchange(busy) != busy) CurrentView().SetBusyCursor(busy);
}

bool BusyCursor() { return App().busy.load(); }

void SetHelpFile(std::string name) {
  std::lock_guard lock(App().mutex);
  App().helpFile = std::move(name);
}

std::string HelpFile() {
  std::lock_guard lock(App().mutex);
  return App().helpFile;
}

void SetResourceFolder(std::string folder) {
  std::lock_guard lock(App().mutex);
  App().resourceFolder = std::move(folder);
}

std::string ResourceFolder() {
  std::lock_guard lock(App().mutex);
  return App().resourceFolder;
}

void SetApplicationProperty(std::int32_t property, PropertyValue value) {
  {
    std::lock_guard lock(App().mutex);
    App().properties[property] = value;
  }
  CurrentView().SetApplicationProperty(property, value);
}

std::optional<PropertyValue> ApplicationProperty(std::int32_t property) {
  std::lock_guard lock(App().mutex);
  auto it = App().properties.find(property);
  if (it == App().properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace korv

/*
 * Timer events arrive in TakeWindowEvent, which passes them to Tick. A tick rereads the e-mail
 * preference, calls the mail check when the interval has run out and renews the date in the status
 * bar. The first tick also completes the start-up: toolbars, caption, and the mail job or startup
 * shortcut. What must last from tick to tick, such as StartupDone and LastEmailCheck, is kept in
 * state_.
 */
#include "frame/frame_timer.h"

#include "dispatcher/dispatcher.h"
#include "frame/main_menu_window.h"
#include "frame/status_date.h"
#include "modules/qddf/gv.h"
#include "modules/qdsub1/logged_in_user.h"
#include "platform/core/text.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "toolbar/frame_size.h"
#include "toolbar/toolbar_events.h"
#include "toolbar/toolbar_win1.h"
#include "toolbar/toolbar_win2.h"

#include <cstdio>
#include <string>

namespace frame {
namespace {

constexpr std::int32_t kHundredthsPerSecond = 100;
// The toolbar threads run a window each; they get the stack a window needs.
constexpr std::size_t kToolbarStack = 1024 * 1024;

// Keeps the low 32 bits by going through the unsigned type: 4294967297 becomes 1.
std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

std::optional<std::int32_t> EmailUnit(char code) {
  switch (code) {
    case 'S':
      return kHundredthsPerSecond;
    case 'M':
      return 60 * kHundredthsPerSecond;
    case 'H':
      return 60 * 60 * kHundredthsPerSecond;
    default:
      return std::nullopt;
  }
}

// The product is formed in 64 bits, then wrapped. 6000 hours give 2160000000, which wraps to
// -2134967296 and so to 0, no check; 12000 hours wrap to the positive 25032704 and do give an
// interval.
std::int32_t EmailInterval(std::int32_t unit, std::int32_t amount) {
  const std::int32_t interval = Wrap32(static_cast<std::int64_t>(unit) * amount);
  return interval < 0 ? 0 : interval;
}

// From 8639000 to 500 the difference is -8638500; adding a day's 8640000 gives 1500, or 15
// seconds. Whole days between the readings are lost.
std::int32_t ElapsedSince(std::int32_t earlier, std::int32_t now) {
  std::int32_t elapsed = now - earlier;
  if (elapsed < 0) elapsed += korv::kCentisecondsPerDay;
  return elapsed;
}

// With both docked at the top, XPOS 400 against 0 puts the external toolbar first; equal
// positions, or a dock on a side edge, leave the user toolbar first.
bool ExternalToolbarFirst(const qdsub1::TOOLBARGROUP& toolbar1, const qdsub1::TOOLBARGROUP& toolbar2) {
  const auto docked = static_cast<korv::DockState>(toolbar1.DOCKED);
  const bool horizontal = docked == korv::DockState::Top || docked == korv::DockState::Bottom;
  return horizontal && toolbar2.DOCKED == toolbar1.DOCKED && toolbar1.XPOS > toolbar2.XPOS;
}

// The base class handles the event first, and its level is returned whatever the cases below do.
std::int32_t MainMenuWindow::TakeWindowEvent() {
  const std::int32_t level = WindowManager::TakeWindowEvent();
  switch (EventCode()) {
    case korv::EVENT_OPENWINDOW:
      toolbar::FrameWidth = frame_.Width();
      toolbar::FrameHeight = frame_.Height();
      break;
    case korv::EVENT_TIMER:
      Tick();
      break;
    case toolbar::EVT_RESTART_EXT_TOOLBAR:
      GV::THREAD_TOOLBAR2 = korv::StartThread(&toolbar::ToolbarWin2, kToolbarStack);
      break;
    // Needed because Tick can switch the timer off.
    case toolbar::EVT_RESUME_FRAME_TIMER:
      frame_.SetTimer(kFrameTimer);
      break;
    default:
      break;
  }
  return level;
}

// Code "M" with amount "10" gives 6000 * 10 = 60000 hundredths, ten minutes. A missing code reads
// as a blank and a missing amount as an empty text.
void MainMenuWindow::ReadEmailInterval() {
  const std::string code = korv::Registry::Get(kUserPreferenceKey, kEmailCodeValue).value_or("");
  state_.EmailCheckCode = code.substr(0, 1);
  const char first = code.empty() ? ' ' : code.front();
  if (const std::optional<std::int32_t> unit = EmailUnit(first)) {
    const std::string amount = korv::Registry::Get(kUserPreferenceKey, kEmailTimeValue).value_or("");
    // Wrapped to 32 bits, as this preference has always been read, so an
    // amount set by hand keeps meaning the interval it always meant.
    state_.EmailCheckInterval =
        EmailInterval(*unit, korv::LeadingNumber<std::int32_t>(amount, korv::OutOfRange::Wrap));
  } else {
    // While checking is off the last-check time keeps moving with the clock, so switching it on
    // later starts a full interval instead of an immediate check.
    state_.EmailCheckInterval = 0;
    state_.LastEmailCheck = korv::ClockTime();
  }
  if (state_.EmailCheckInterval < 0) state_.EmailCheckInterval = 0;
}

void MainMenuWindow::Tick() {
  if (GV::CSYSTEM.SysDateMode.get() == "L") GV::CSYSTEM.SysDate = korv::Today();

  // Read anew on each tick, so a changed preference counts without a restart of the frame.
  ReadEmailInterval();
  if (state_.EmailCheckInterval > 0 &&
      ElapsedSince(state_.LastEmailCheck, korv::ClockTime()) > state_.EmailCheckInterval) {
    app::CallModule("QDMAIL", "", "", kMailCheckProcedure);
    // Taken after the call returns, so time spent in the call is not part of the next interval.
    state_.LastEmailCheck = korv::ClockTime();
  }

  // Repeated on later ticks for as long as ACTIVITYCHECKTHREAD stays 0.
  if (GVACT::ENABLEALARM == 1 && GV::ACTIVITYCHECKTHREAD == 0 && group_.PROC_TYPE == 0) {
    app::CallModule("QDTX3", "1", "", kAlarmThreadProcedure);
  }

  if (state_.StartupDone == 0) FirstTickStartup();

  // Only the exact code "N" stops the timer; a missing or unknown code checks no mail but keeps
  // the ticks coming. This stands after the first-tick start-up, which therefore cannot be skipped
  // by it.
  if (GVACT::ENABLEALARM == 0 && state_.EmailCheckCode == "N") frame_.SetTimer(0);
  frame_.SetStatusText(kDateZone, StatusDateText(korv::Today(), state_.DayNames));
}

// The thread numbers are published because the frame's Kill closes the toolbars by them.
void MainMenuWindow::StartToolbars() {
  auto startUserToolbar = [] {
    GV::THREAD_TOOLBAR1 = korv::StartThread(&toolbar::ToolbarWin1, kToolbarStack);
  };
  auto startExternalToolbar = [] {
    GV::THREAD_TOOLBAR2 = korv::StartThread(&toolbar::ToolbarWin2, kToolbarStack);
  };
  if (ExternalToolbarFirst(state_.Toolbar1Dock, state_.Toolbar2Dock)) {
    startExternalToolbar();
    startUserToolbar();
  } else {
    startUserToolbar();
    startExternalToolbar();
  }
}

void MainMenuWindow::FirstTickStartup() {
  // Stored before StartToolbars, so the new threads can read the current size.
  toolbar::FrameWidth = frame_.Width();
  toolbar::FrameHeight = frame_.Height();
  if (group_.PROC_TYPE == 0) {
    StartToolbars();
    qdsub1::SF_GETACTIVITYALARMSETTING();
    const std::string autoStart = korv::IniFile::Read(GV::USERINI.str(), "MyWorkPlace", "AutoStart", "0");
    if (korv::ClipRight(autoStart) == "1") app::CallModule("QDTX3", "", "", kWorkPlaceProcedure);
  }
  korv::SetBusyCursor(false);
  frame_.SetStatusText(kProgressZone, "");
  // Set before the mail job or the shortcut runs, so a tick arriving during either does not repeat
  // the start-up.
  state_.StartupDone = 1;
  korv::SetApplicationProperty(PROP_APP_STARTING, std::int64_t{0});
  frame_.SetCaption(kCaptionPrefix + GV::CSYSTEM.SysCompanyName.str());
  if (group_.PROC_TYPE == 1) {
    // The mail module closes the frame when it has the job; without one the
    // frame would wait for it for ever.
    if (app::StartSendMail(group_) == app::MailJob::ModuleMissing) {
      // The job's result, which the calling program reads: a plain write.
      std::fprintf(
          stderr,
          "korvapp: no mail job could be started (the module %s is not there); the main window closes\n",
          std::string(app::kSendMailModule).c_str());
      frame_.PostClose();
    }
  } else {
    // Runs for every PROC_TYPE but 1, whereas the toolbars above need exactly 0.
    app::RunStartupShortcut();
  }
}

}  // namespace frame

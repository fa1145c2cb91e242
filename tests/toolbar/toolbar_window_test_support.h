// What the toolbar window tests share: the menu tests' installation (a real
// SQLite database, MenuManager, the user anna, a view that records what it is
// asked to draw) plus what the toolbars reach out to: a registry store and a
// user INI file in the test's folder, the program's own window definitions,
// the frame's size, an error manager, and a module table whose QDTX records
// every call with the thread it ran on. Toolbars run on real runtime threads,
// started as the frame starts them and driven by the events a person or a
// module would post.
#pragma once

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "dispatcher/dispatcher.h"
#include "menu/menu_test_support.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/gv.h"
#include "modules/qdsub1/toolbar_registry.h"
#include "platform/classes/error_class.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "support/wait.h"
#include "toolbar/frame_size.h"
#include "toolbar/toolbar_events.h"
#include "toolbar/toolbar_win1.h"
#include "toolbar/toolbar_win2.h"
#include "toolbar/window_error_manager.h"

namespace toolbar::test {

using korv::test::WaitUntil;
using menu::ToolbarQueue;
using menu::ToolbarRow;

inline constexpr std::size_t kToolbarStack = 256 * 1024;
inline constexpr std::int32_t kFrameWidth = 800;
inline constexpr std::int32_t kFrameHeight = 600;

// A module procedure as it arrived.
struct ModuleCall {
  std::string module;
  std::int16_t procedure = 0;
  korv::ThreadNumber thread = 0;
};

inline std::mutex gCallsMutex;
inline std::vector<ModuleCall> gCalls;

inline void RecordQdtx(const char*, const char*, std::int16_t procedure) {
  std::lock_guard lock(gCallsMutex);
  gCalls.push_back({"QDTX", procedure, korv::CurrentThreadNumber()});
}
inline void NoInit(korv::ErrorClass*, korv::INIClass*) {}
inline void NoKill() {}

// The two toolbars, for tests that hold for both.
struct ToolbarUnderTest {
  const char* name;
  void (*procedure)();
  std::int16_t number;  // in the dock store
  std::int32_t refreshEvent;
  std::atomic<std::int32_t>* threadNumber;
  menu::QueueRef<ToolbarRow> menu::MenuManagerClass::*queue;
};
inline const ToolbarUnderTest kUserToolbarUnderTest{"ToolbarWin1",
                                                    &ToolbarWin1,
                                                    1,
                                                    EVT_REFRESH_USER_TOOLBAR,
                                                    &GV::THREAD_TOOLBAR1,
                                                    &menu::MenuManagerClass::USERTOOLBARQ};
inline const ToolbarUnderTest kExtToolbarUnderTest{
    "ToolbarWin2",           &ToolbarWin2,         2,
    EVT_REFRESH_EXT_TOOLBAR, &GV::THREAD_TOOLBAR2, &menu::MenuManagerClass::USEREXTPRGTBQ};

// A queue row as the loaders make them.
inline ToolbarRow Entry(const std::string& name, const std::string& progid = "",
                        const std::string& program = "") {
  ToolbarRow row;
  row.MENUNAME = name;
  row.ICONNAME = "~" + name + ".ico";
  row.PROGID = progid;
  row.PROGEXE = program;
  return row;
}

// What the window model holds for a running toolbar.
struct Seen {
  korv::WindowState state;
  std::vector<korv::Control> buttons;  // in control-number order
  std::optional<std::int64_t> style;   // PROP_TOOLBAR_STYLE
};

class ToolbarWindowTest : public menu::test::MenuInstallationTest {
 protected:
  static void SetUpTestSuite() {
    static korv::ModuleLoader modules("/nonexistent");
    static const bool registered = modules.RegisterLinked("QDTX", &RecordQdtx, &NoInit, &NoKill);
    ASSERT_TRUE(registered);
    app::SetDispatchTable(&modules);
  }

  void SetUp() override {
    MenuInstallationTest::SetUp();
    korv::Registry::SetRootForTesting(folder_.filePath("registry").toStdString());
    korv::SetResourceFolder(std::string(KORV_SOURCE_DIR) + "/resources");
    userIni_ = folder_.filePath("anna.ini").toStdString();
    GV::USERINI = userIni_;
    FrameWidth = kFrameWidth;
    FrameHeight = kFrameHeight;
    SetWindowErrorManager(&errors_);
    GV::THREAD_TOOLBAR1 = 0;
    GV::THREAD_TOOLBAR2 = 0;
    std::lock_guard lock(gCallsMutex);
    gCalls.clear();
  }

  void TearDown() override {
    for (korv::ThreadNumber thread : started_) {
      if (!korv::WaitForThreadEnd(thread, std::chrono::milliseconds(0))) {
        korv::Post(korv::EVENT_CLOSEWINDOW, thread);
        EXPECT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline)) << "toolbar thread " << thread;
      }
    }
    SetWindowErrorManager(nullptr);
    GV::USERINI.clear();
    FrameWidth = 0;
    FrameHeight = 0;
    MenuInstallationTest::TearDown();
  }

  void WriteUserIni(const std::string& text) {
    std::ofstream out(userIni_, std::ios::binary | std::ios::trunc);
    out << text;
  }
  void ShowExtToolbar() { WriteUserIni("[UserPreference]\nShowExtProgToolbar=1\n"); }

  void SetQueue(const ToolbarUnderTest& toolbar, std::vector<ToolbarRow> rows) {
    ToolbarQueue queue;
    for (ToolbarRow& row : rows) queue.Add(std::move(row));
    (menu::MenuManager.*toolbar.queue).Replace(std::move(queue));
  }
  ToolbarQueue Queue(const ToolbarUnderTest& toolbar) const {
    return (menu::MenuManager.*toolbar.queue).Copy();
  }

  // One SYSDEF row as an administrator stores it.
  void StoreDefinition(const std::string& type, const std::string& code, const std::string& desc, int seq,
                       const std::string& name, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db, "INSERT INTO sysdef (type, code, \"desc\", seq, name, text) VALUES (?, ?, ?, ?, ?, ?)",
                  -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(insert, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, desc.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, seq);
    sqlite3_bind_text(insert, 5, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, text.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }

  // Starts the toolbar as the frame does, publishing its thread number.
  korv::ThreadNumber Start(const ToolbarUnderTest& toolbar) {
    const korv::ThreadNumber thread = korv::StartThread(toolbar.procedure, kToolbarStack);
    EXPECT_NE(thread, 0);
    toolbar.threadNumber->store(thread);
    started_.push_back(thread);
    return thread;
  }
  // Starts the toolbar and waits until its window is shown; its window id.
  korv::WindowId StartShown(const ToolbarUnderTest& toolbar, korv::ThreadNumber* thread = nullptr) {
    const korv::ThreadNumber started = Start(toolbar);
    if (thread) *thread = started;
    korv::WindowId id = 0;
    EXPECT_TRUE(WaitUntil([&] { return (id = ShownWindowOf(started)) != 0; }))
        << toolbar.name << " never showed";
    return id;
  }
  // The tool window of `thread` that the view has been asked to show; 0 while none.
  korv::WindowId ShownWindowOf(korv::ThreadNumber thread) const {
    for (const korv::WindowChanges& batch : view_->Batches()) {
      if (batch.state.thread == thread && batch.state.kind == korv::WindowKind::Tool && batch.state.visible) {
        return batch.state.id;
      }
    }
    return 0;
  }
  bool EverShown(korv::ThreadNumber thread) const {
    const auto batches = view_->Batches();
    return std::any_of(batches.begin(), batches.end(), [thread](const korv::WindowChanges& batch) {
      return batch.state.thread == thread && batch.state.visible;
    });
  }

  static Seen Look(korv::WindowId id) {
    Seen seen;
    korv::Window::WithWindow(id, [&seen](korv::Window& window) {
      seen.state = window.State();
      for (korv::ControlNumber n = 1; n <= window.HighestControl(); ++n) {
        if (window.TypeOf(n) == korv::ControlType::Button) seen.buttons.push_back(*window.GetControl(n));
      }
      if (auto style = window.Property(PROP_TOOLBAR_STYLE)) seen.style = std::get<std::int64_t>(*style);
    });
    return seen;
  }

  // What the person does: press a button, or move, dock or undock the toolbar.
  static void Press(korv::ThreadNumber thread, korv::WindowId id, korv::ControlNumber button) {
    korv::PostEvent(korv::Event{korv::EVENT_ACCEPTED, id, button}, thread);
  }
  static void Move(korv::ThreadNumber thread, korv::WindowId id, korv::DockState dock, korv::Rect rect) {
    korv::Window::WithWindow(id, [&](korv::Window& window) { window.ApplyDockFromView(dock, rect); });
    korv::PostEvent(korv::Event{korv::EVENT_MOVED, id, 0}, thread);
  }

  std::vector<ModuleCall> Calls() const {
    std::lock_guard lock(gCallsMutex);
    return gCalls;
  }

  std::optional<qdsub1::TOOLBARGROUP> Saved(std::int16_t toolbar) const {
    qdsub1::TOOLBARGROUP group{};
    if (qdsub1::SF_GETTOOLBARREG(qdsub1::kToolbarRegLoad, toolbar, group) != qdsub1::kToolbarRegOk)
      return std::nullopt;
    return group;
  }

  korv::ErrorClass errors_;
  std::string userIni_;
  std::vector<korv::ThreadNumber> started_;
};

}  // namespace toolbar::test

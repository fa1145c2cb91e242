// `korvadmin menu show` prints the menu bar the launcher's frame builds for
// that user: the demo installation's frame is run here for a user, its
// menus read back from the frame's own window model, and compared line by
// line with what korvadmin prints for the same user.
//
// korvadmin is started with posix_spawn, not QProcess: the thread checker
// does not follow the way QProcess starts a program, and after it took this
// process's locked state (the event queues, the application properties)
// for unlocked.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "frame/function_finder.h"
#include "frame/main_menu.h"
#include "frame/main_menu_window.h"
#include "menu/accelerator_marks.h"
#include "menu/menu_manager.h"
#include "menu/menu_test_support.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "platform/classes/error_class.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "support/installation.h"
#include "support/wait.h"
#include "toolbar/window_error_manager.h"

namespace frame {
namespace {

using korv::test::WaitUntil;

constexpr int kDeadlineMs = 60000;

// Runs korvadmin with `arguments` and gives what it wrote, standard output
// first; `status` is its exit status, -1 when it did not end normally.
std::string Korvadmin(const std::vector<std::string>& arguments, const std::string& scratchFolder,
                      int& status) {
  const std::string out = scratchFolder + "/korvadmin.out";
  const std::string err = scratchFolder + "/korvadmin.err";
  std::vector<std::string> words{std::string(KORV_BIN_DIR) + "/korvadmin"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  status = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "korvadmin could not be started";
  int waited = 0;
  while (waitpid(child, &waited, 0) < 0 && errno == EINTR) {
  }
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  return read(out) + read(err);
}

std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The frame's menu bar in menu show's layout: two blanks a level, the text
// without its marks in a column of 40, the accelerator letter, the item
// number, and an item's module and procedure or standard action.
void Describe(const korv::Window& frame, korv::ControlNumber parent, std::size_t depth,
              const menu::ItemQueue& items, std::string& out) {
  static const char* kActions[] = {"",       "(cut)",     "(copy)",         "(paste)",
                                   "(tile)", "(cascade)", "(arrange icons)"};
  for (const korv::ControlNumber number : frame.Children(parent)) {
    const std::optional<korv::Control> control = frame.GetControl(number);
    if (!control || !control->visible) continue;
    std::string line(depth * 2, ' ');
    line += control->separator ? "----" : menu::RemoveAcceleratorMarks(control->text);
    line.append(Characters(line) < 40 ? 40 - Characters(line) : 0, ' ');
    std::string accelerator = " ";
    for (std::size_t i = 0; !control->separator && i + 1 < control->text.size(); ++i) {
      if (control->text[i] != '&') continue;
      if (control->text[i + 1] == '&') {
        ++i;
        continue;
      }
      if (control->text[i + 1] != ' ') accelerator = std::string(1, control->text[i + 1]);
      break;
    }
    line += "  " + accelerator;
    std::optional<menu::ItemRow> row;
    for (const menu::ItemRow& item : items) {
      if (item.ITEMFEQ == number) row = item;
    }
    // Only the launcher's own entries (Find Function…, Customize Toolbar…, the
    // line before them and a View menu of its own) stand on no definition.
    EXPECT_TRUE(row.has_value() || control->separator || control->text == frame::kFindFunctionText ||
                control->text == frame::kCustomizeToolbarText || control->text == frame::kOwnViewMenuText)
        << "control " << number << " has no item row";
    if (row) line += "  " + row->ITEMNO.str();
    if (control->type == korv::ControlType::Item && !control->separator && row) {
      line += "  ";
      line += control->action != korv::StandardAction::None
                  ? std::string(kActions[static_cast<int>(control->action)])
                  : (row->DLLNAME.blank() ? std::string("(no module)") : row->DLLNAME.str()) + " " +
                        std::to_string(row->DLLPROCNO);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    if (control->type == korv::ControlType::Menu) Describe(frame, number, depth + 1, items, out);
  }
}

class MenuShow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    home_ = folder_.filePath("demo").toStdString();
    int status = 0;
    const std::string made = Korvadmin({"init", home_, "--demo"}, folder_.path().toStdString(), status);
    ASSERT_EQ(status, 0) << made;
    korv::AdoptCurrentThread();
    korv::InstallView(view_);
    korv::SetResourceFolder(std::string(KORV_SOURCE_DIR) + "/resources");
    korv::SetClock(clock_);
    toolbar::SetWindowErrorManager(&errors_);
    menu::MenuManager.Construct();
    qddf::SetInstallationFolder(home_);
    ASSERT_EQ(GV::CSYSTEM.INIT(), 0);
  }
  void TearDown() override {
    menu::MenuManager.Destruct();
    menu::MenuManager.SYSTEMSELECTED = {};
    toolbar::SetWindowErrorManager(nullptr);
    korv::SetClock(nullptr);
    korv::test::ForgetInstallation();
    korv::SetBusyCursor(false);
    korv::InstallView(nullptr);
  }

  // Runs the frame for `user` until its open step has built the menus, and
  // describes its menu bar.
  std::string FrameMenus(const std::string& user) {
    GV::CSYSTEM.SysUserId = user;
    korv::SetApplicationProperty(PROP_APP_STARTING, std::int64_t{0});
    const korv::ThreadNumber thread = korv::StartThread(
        [this] {
          MainMenu(group_);
          qddf::CloseThreadFiles();
        },
        0);
    EXPECT_NE(thread, 0);
    // The open step marks the start-up once the menus and toolbars are loaded.
    EXPECT_TRUE(WaitUntil([] {
      const auto value = korv::ApplicationProperty(PROP_APP_STARTING);
      return value && std::holds_alternative<std::int64_t>(*value) && std::get<std::int64_t>(*value) == 255;
    }));
    korv::WindowId frameId = 0;
    for (const korv::WindowChanges& batch : view_->Batches()) {
      if (batch.state.kind == korv::WindowKind::Frame && batch.state.thread == thread)
        frameId = batch.state.id;
    }
    std::string described;
    const menu::ItemQueue items = menu::MenuManager.ITEMQ.Copy();
    EXPECT_TRUE(korv::Window::WithWindow(
        frameId, [&](korv::Window& frame) { Describe(frame, 0, 0, items, described); }));
    korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    EXPECT_TRUE(korv::WaitForThreadEnd(thread, std::chrono::seconds(30)));
    return described;
  }

  QTemporaryDir folder_;
  std::string home_;
  std::shared_ptr<menu::test::RecordingView> view_ = std::make_shared<menu::test::RecordingView>();
  std::shared_ptr<korv::FakeClock> clock_ = std::make_shared<korv::FakeClock>(korv::MakeDate(2024, 1, 10), 0);
  korv::ErrorClass errors_;
  qdsub1::COMMANDLINEGROUP group_{};
};

TEST_F(MenuShow, PrintsTheMenuBarTheFrameBuildsForTheUser) {
  // DEMO: the English menus; HANS: translated through his language file.
  for (const std::string user : {"DEMO", "HANS"}) {
    SCOPED_TRACE(user);
    const std::string frame = FrameMenus(user);
    int status = 0;
    const std::string shown =
        Korvadmin({"home=" + home_, "menu", "show", user}, folder_.path().toStdString(), status);
    ASSERT_EQ(status, 0) << shown;
    EXPECT_GT(std::count(frame.begin(), frame.end(), '\n'), 150);
    EXPECT_EQ(shown, frame);
  }
  // The demo's deepest menu and a translated entry, as a reader finds them.
  int status = 0;
  const std::string hans =
      Korvadmin({"home=" + home_, "menu", "show", "HANS"}, folder_.path().toStdString(), status);
  EXPECT_NE(hans.find("Datei                                     D  001000\n"), std::string::npos) << hans;
}

}  // namespace
}  // namespace frame

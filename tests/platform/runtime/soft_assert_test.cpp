// The runtime's soft checks: each one logs the broken condition as a warning
// of korvalin.runtime and the runtime steps round it; and the launcher's
// category lines read as plain lines on standard error.
#include "platform/runtime/runtime_log.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace korv::test {
namespace {

// Holds copies, because a message handler gets its category as a bare pointer.
struct Logged {
  QtMsgType type;
  std::string category;
  std::string text;
};

// Takes every message of the test while it lives, instead of the handler before it.
class MessageCapture {
 public:
  MessageCapture() {
    // Set before the handler is installed, since Take may be called from then on; the destructor
    // goes the other way round. Qt's handler is a plain function without room for an object, so it
    // finds the capture here, and only one capture can live at a time.
    current_ = this;
    previous_ = qInstallMessageHandler(&MessageCapture::Take);
  }
  ~MessageCapture() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  std::vector<Logged> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  static void Take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Messages can come from any thread, the window's owner included.
    std::lock_guard lock(current_->mutex_);
    current_->messages_.push_back({type, context.category ? context.category : "", text.toStdString()});
  }
  static inline MessageCapture* current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Logged> messages_;
};

// A window opened on a runtime thread of its own, whose accept loop closes it
// when it takes the close event.
class OwnedWindow {
 public:
  OwnedWindow() {
    thread_ = StartThread(
        [this] {
          auto window = std::make_shared<Window>(WindowKind::Tool);
          window->Open();
          window_ = window;
          // Set after window_, so whoever sees true also sees the window. The constructor returns
          // only after waiting for this.
          opened_ = true;
          // The loop, and the thread with it, ends when NextEventFor returns nothing. Events other
          // than the close event are taken and dropped.
          while (std::optional<Event> event = CurrentRuntimeThread()->NextEventFor(*window)) {
            if (event->code == EVENT_CLOSEWINDOW) window->Close();
          }
        },
        0);
    WaitUntil([&] { return opened_.load(); });
  }
  ~OwnedWindow() {
    // Posts the request instead of closing directly, because only the owning thread may close the
    // window. The wait follows because the thread's function uses this object's members.
    if (window_) window_->PostClose();
    WaitForThreadEnd(thread_, kDeadline);
  }

  ThreadNumber Thread() const { return thread_; }
  Window& Model() { return *window_; }

 private:
  ThreadNumber thread_ = 0;
  std::atomic<bool> opened_{false};
  std::shared_ptr<Window> window_;
};

struct SoftCheckCase {
  // Also names the generated test, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* condition;  // as the check writes it
  // Breaks the condition once; true when the runtime stepped round it.
  std::function<bool()> breakAndRecover;
};

// Each function builds its own windows, so one case leaves nothing behind for the next.
const SoftCheckCase kSoftChecks[] = {
    {"AControlUnderAnUnknownParentGoesToTheTopLevel", "controls_.Contains(parent)",
     [] {
       Window window(WindowKind::Frame);
       // No control 4242 exists, so the item must get parent 0 and be the only child there.
       const ControlNumber item = window.CreateControl(ControlType::Item, 0, 4242);
       return item != 0 && window.GetControl(item)->parent == 0 && window.Children(0).size() == 1;
     }},
    {"AStaleControlNumberChangesNothing", "control != nullptr",
     [] {
       Window window(WindowKind::Frame);
       window.CreateControl(ControlType::Button, 3);
       // Throws away the change that creating the button recorded; otherwise the empty list below
       // would prove nothing.
       window.TakeChanges();
       window.SetControlText(77, "Save");
       return window.TypeOf(77) == ControlType::None && window.TakeChanges().controls.empty();
     }},
    {"AStaleListNumberChangesNothing", "control != nullptr",
     [] {
       Window window(WindowKind::Frame);
       window.SetListRows(78, {});
       return window.TypeOf(78) == ControlType::None;
     }},
    {"AWindowClosedFromAnotherThreadIsClosedByItsOwner", "OnOwnerThread()",
     [] {
       OwnedWindow owned;
       owned.Model().Close();  // from the test's thread, which does not own it
       // The end of the owner's thread shows that its loop took a close event, although Close was
       // called from here.
       return WaitForThreadEnd(owned.Thread(), kDeadline) && !owned.Model().IsOpen();
     }},
    {"AnotherThreadsLoopTakesNoneOfTheOwnersEvents", "CurrentRuntimeThread() == this",
     [] {
       OwnedWindow owned;
       const std::shared_ptr<RuntimeThread> owner = FindThread(owned.Thread());
       // Events for the window wait in the queue: a loop that took them from
       // here would return one.
       for (int n = 0; n < 3; ++n) owner->PostEvent(Event{EVENT_USER, owned.Model().Id(), 0});
       // The result is kept so that the window can be checked too: a refused call must not close
       // it.
       const bool refused = !owner->NextEventFor(owned.Model()).has_value();
       return refused && owned.Model().IsOpen();
     }},
    {"AWindowIsNotPutOnAnotherThreadsList", "CurrentRuntimeThread() == this",
     [] {
       OwnedWindow owned;
       const std::shared_ptr<RuntimeThread> owner = FindThread(owned.Thread());
       Window stranger(WindowKind::Tool);
       owner->AddWindow(&stranger);
       const std::vector<Window*> windows = owner->Windows();
       // Compares addresses: the window made here must not be among those the owner lists.
       return std::find(windows.begin(), windows.end(), &stranger) == windows.end();
     }},
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes.
void PrintTo(const SoftCheckCase& check, std::ostream* out) { *out << check.name; }

class SoftCheck : public ::testing::TestWithParam<SoftCheckCase> {};

TEST_P(SoftCheck, LogsTheBrokenConditionAndRecovers) {
  const SoftCheckCase& check = GetParam();
  // Must be in place before the condition is broken, or the warning would go to the usual handler.
  MessageCapture capture;
  EXPECT_TRUE(check.breakAndRecover());

  const std::vector<Logged> messages = capture.Messages();
  // Looks for the condition anywhere in the text and passes over other messages, so further
  // warnings do no harm.
  const auto logged = std::find_if(messages.begin(), messages.end(), [&](const Logged& message) {
    return message.text.find(check.condition) != std::string::npos;
  });
  // Stops the test here, as the checks below read through `logged`.
  ASSERT_NE(logged, messages.end()) << "nothing logged names " << check.condition;
  EXPECT_EQ(logged->type, QtWarningMsg);
  EXPECT_EQ(logged->category, "korvalin.runtime");
  EXPECT_NE(logged->text.find("src/platform/runtime/"), std::string::npos)
      << "where it stands: " << logged->text;
}

INSTANTIATE_TEST_SUITE_P(Runtime, SoftCheck, ::testing::ValuesIn(kSoftChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoftCheckRules, ASwitchedOffCategoryLogsNothingAndTheCheckStillRecovers) {
  QLoggingCategory::setFilterRules("korvalin.runtime.warning=false");
  MessageCapture capture;
  Window window(WindowKind::Frame);
  // Breaks the same condition as the first case above, with a parent that does not exist.
  const ControlNumber item = window.CreateControl(ControlType::Item, 0, 4242);
  // Filter rules hold for the whole process, so they are cleared before anything is checked and
  // later tests get their warnings again.
  QLoggingCategory::setFilterRules(QString());
  EXPECT_EQ(window.GetControl(item)->parent, 0);
  EXPECT_TRUE(capture.Messages().empty());
}

TEST(LauncherLogLines, ACategorysWarningReadsAsAPlainLine) {
  // A pattern set in the environment takes the place of the program's own, so the exact line could
  // not be foretold.
  if (std::getenv("QT_MESSAGE_PATTERN") != nullptr) GTEST_SKIP() << "a pattern of the person's own holds";
  ::testing::internal::CaptureStderr();
  // No MessageCapture here: it would take the message before it reached standard error.
  qCWarning(lcRuntime, "korvapp: the place of toolbar %d was not saved", 2);
  // The whole output is compared, so a category or type put before the text would fail the test.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "korvapp: the place of toolbar 2 was not saved\n");
}

}  // namespace
}  // namespace korv::test

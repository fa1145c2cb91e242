// The ten stand-in feature modules as the launcher relies on them, loaded from
// build/bin/modules by the real loader.
#include "modules/loader/module_loader.h"

#include "module_test_support.h"
#include "modules/qddf/gv.h"
#include "platform/classes/error_class.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/event.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace korv {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

// Loads and initialises the feature modules for each test and shuts them down afterwards. Members
// are destroyed in reverse order of declaration, so the loader goes first, while the error object,
// the journal and the view still exist.
class FeatureModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The number is kept because the tests compare it with the thread on which a module entry or a
    // window ran.
    mainThread_ = AdoptCurrentThread();
    view_ = test::RecordingView::Install();
    ASSERT_THAT(loader_.LoadFeatureModules(), IsEmpty());
    // The modules are handed the address of `errors_`, so that object has to outlive them.
    loader_.InitAll(&errors_, nullptr);
  }
  void TearDown() override { loader_.KillAll(); }

  ThreadNumber mainThread_ = 0;
  std::shared_ptr<test::RecordingView> view_;
  test::TempFolder temp_;
  // Built from the path of `temp_`, which therefore has to be declared before it.
  test::Journal journal_{temp_.Path()};
  ErrorClass errors_;
  ModuleLoader loader_;
};

TEST_F(FeatureModulesTest, TheActivityAlarmThreadHoldsItsNumberUntilKill) {
  // The number is process-wide state. If an earlier test had left one behind, the checks after the
  // call would prove nothing.
  ASSERT_EQ(GV::ACTIVITYCHECKTHREAD.load(), 0);

  ASSERT_TRUE(loader_.Call("QDTX3", "1", "", 305));
  const ThreadNumber alarm = GV::ACTIVITYCHECKTHREAD.load();
  EXPECT_NE(alarm, 0) << "set by the time the entry returns, so the frame does not start it again";
  EXPECT_NE(alarm, mainThread_) << "the alarm runs on a thread of its own";
  EXPECT_TRUE(IsThreadRunning(alarm));

  ASSERT_TRUE(loader_.Call("QDTX3", "1", "", 305));
  EXPECT_EQ(GV::ACTIVITYCHECKTHREAD.load(), alarm) << "a second call starts no second alarm thread";

  ASSERT_TRUE(loader_.Kill("QDTX3"));
  EXPECT_EQ(GV::ACTIVITYCHECKTHREAD.load(), 0) << "KILL returns once the alarm thread has ended";
  EXPECT_FALSE(IsThreadRunning(alarm));

  // After a new INIT the module starts a new alarm thread.
  ASSERT_TRUE(loader_.Init("QDTX3", &errors_, nullptr));
  ASSERT_TRUE(loader_.Call("QDTX3", "1", "", 305));
  EXPECT_NE(GV::ACTIVITYCHECKTHREAD.load(), 0);
  // A different number shows that a fresh thread was started and that the old value was not simply
  // put back.
  EXPECT_NE(GV::ACTIVITYCHECKTHREAD.load(), alarm);
  EXPECT_THAT(view_->Messages(), IsEmpty());
}

// A frame on a runtime thread of its own, published in GV::THREAD_MAINFRAME as
// the real frame is, that notes how its window was closed.
class FrameStandIn : public WindowManager {
 public:
  // The window is opened here, on the thread that calls Run, and LEVEL_BENIGN lets Run go on to
  // the event loop.
  std::int32_t Init() override {
    WindowManager::Init();
    WindowManager::Open(window_, nullptr);
    return LEVEL_BENIGN;
  }
  std::int32_t TakeWindowEvent() override {
    // The close is only noted and then passed on to the base class, which ends the loop.
    // Swallowing it would keep the frame's thread alive until the wait below runs out.
    if (EventCode() == EVENT_CLOSEWINDOW) closeAsked = true;
    return WindowManager::TakeWindowEvent();
  }
  Window window_{WindowKind::Frame};
  // Atomic because the frame's thread sets it and the test's thread reads it.
  std::atomic<bool> closeAsked{false};
};

TEST_F(FeatureModulesTest, TheSendMailJobIsJournalledAndClosesTheFrame) {
  FrameStandIn frame;
  std::atomic<ThreadNumber> ranOn{0};
  const ThreadNumber frameThread = StartThread(
      [&] {
        ranOn = CurrentThreadNumber();
        frame.Run();
      },
      0);
  ASSERT_NE(frameThread, 0);
  // Must be published before the Call below, because the job finds the frame to close through this
  // number.
  GV::THREAD_MAINFRAME = frameThread;

  const std::string mailList = "anna@example.com;\"Berg, Jonas\" <jonas@example.com>";
  // Text that is easily damaged when it is journalled: a backslash followed by the digits 07, a
  // line break, a tab and the three-byte euro sign. The mail list adds quotes and a comma.
  const std::string message = "Offer 2024\\07\r\n\tPrices in \xE2\x82\xAC";
  ASSERT_TRUE(loader_.Call("QDTX", mailList.c_str(), message.c_str(), 500));

  const bool frameEnded = WaitForThreadEnd(frameThread, test::kDeadline);
  // Reset before the assertion, which leaves the test when it fails; otherwise later tests would
  // find the number of this frame.
  GV::THREAD_MAINFRAME = 0;
  ASSERT_TRUE(frameEnded) << "the frame was not asked to close";
  EXPECT_TRUE(frame.closeAsked);
  EXPECT_EQ(frame.RESPONSE, RESPONSE_CANCELLED);
  EXPECT_EQ(ranOn.load(), frameThread);

  const auto calls = journal_.Calls("QDTX");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["procedure"].toInt(), 500);
  EXPECT_EQ(calls[0]["first"].toString().toStdString(), mailList);
  EXPECT_EQ(calls[0]["second"].toString().toStdString(), message);
  // The entry itself runs on the caller's thread, although the frame that it closes lives on
  // another.
  EXPECT_EQ(calls[0]["thread"].toInt(), mainThread_);
}

TEST_F(FeatureModulesTest, TheLaunchersOwnDutiesReturnWithoutAThreadOrAWindow) {
  struct Duty {
    const char* module;
    const char* first;
    const char* second;
    std::int16_t procedure;
  };
  const std::vector<Duty> duties{
      {"QDMAIL", "1", "1", 7}, {"QDMAIL", "", "", 9}, {"QDMAIL", "", "", 203}, {"QDTX", "", "", 43}};
  // Taken after the modules were initialised, so threads that already run by then do not count as
  // a difference.
  const std::vector<ThreadNumber> before = RunningThreads();
  for (const Duty& duty : duties) {
    ASSERT_TRUE(loader_.Call(duty.module, duty.first, duty.second, duty.procedure));
  }
  EXPECT_EQ(RunningThreads(), before);
  EXPECT_EQ(view_->WindowCount(), 0u);

  const auto mail = journal_.Calls("QDMAIL");
  // The journal is read per module and in call order: the three QDMAIL calls come first to last,
  // so index 2 is procedure 203, and the QDTX call is counted separately.
  ASSERT_EQ(mail.size(), 3u);
  EXPECT_EQ(mail[0]["first"].toString(), "1");
  EXPECT_EQ(mail[0]["second"].toString(), "1");
  EXPECT_EQ(mail[2]["procedure"].toInt(), 203);
  EXPECT_EQ(journal_.Calls("QDTX").size(), 1u);
}

struct OrdinaryCall {
  const char* module;
  std::int16_t procedure;
  const char* first;
  const char* second;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OrdinaryCall. Failures then name the call instead of printing its raw bytes.
void PrintTo(const OrdinaryCall& call, std::ostream* out) {
  *out << call.module << " procedure " << call.procedure;
}

class OrdinaryProcedureTest : public FeatureModulesTest,
                              public ::testing::WithParamInterface<OrdinaryCall> {};

TEST_P(OrdinaryProcedureTest, OpensAChildWindowOnANewThreadThatItsCloseButtonEnds) {
  const OrdinaryCall& call = GetParam();
  // The caption is the only key by which the test finds the window, so it has to match the
  // module's own wording exactly.
  const std::string caption = std::string(call.module) + " procedure " + std::to_string(call.procedure);

  ASSERT_TRUE(loader_.Call(call.module, call.first, call.second, call.procedure));

  std::optional<test::RecordingView::SeenWindow> seen;
  // A window can be known to the view before it is visible. `seen` keeps the snapshot that met the
  // condition, and the checks below read that copy.
  ASSERT_TRUE(test::WaitUntil([&] {
    seen = view_->WindowCaptioned(caption);
    return seen && seen->state.visible;
  })) << "no window "
      << caption;
  const ThreadNumber windowThread = seen->state.thread;
  EXPECT_EQ(seen->state.kind, WindowKind::Child);
  EXPECT_NE(windowThread, 0);
  EXPECT_NE(windowThread, mainThread_) << "the window runs on a thread of its own, not the caller's";

  std::vector<std::string> texts;
  ControlNumber close = 0;
  // One pass collects the label texts in the order of the controls, which the comparison below
  // depends on, and remembers the number of the Close button for the event.
  for (const auto& [number, control] : seen->controls) {
    if (control.type == ControlType::String) texts.push_back(control.text);
    if (control.type == ControlType::Button && control.text == "Close") {
      close = number;
      EXPECT_TRUE(control.Details().defaultButton);
      EXPECT_TRUE(control.Details().cancelButton);
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Module: " + std::string(call.module),
                       "Procedure: " + std::to_string(call.procedure),
                       "First text: " + std::string(call.first),
                       "Second text: " + std::string(call.second),
                       "Called from thread " + std::to_string(mainThread_),
                   }));
  ASSERT_NE(close, 0) << "no Close button";

  // Stands in for a click: the event names the window and the button, and goes to the thread that
  // owns the window.
  ASSERT_TRUE(PostEvent(Event{EVENT_ACCEPTED, seen->state.id, close}, windowThread));
  EXPECT_TRUE(WaitForThreadEnd(windowThread, test::kDeadline)) << "Close did not end the window";
  // Looked up again, because `seen` was taken while the window was still open.
  EXPECT_TRUE(view_->WindowCaptioned(caption)->closed);

  const auto calls = journal_.Calls(call.module);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["thread"].toInt(), mainThread_);
}

// The cases border on the special ones: 500 sends mail in QDTX but opens a window in QDTX5, and
// QDTX3 gets 3 where 305 would start the alarm. -32768 is the lowest value the procedure type
// holds.
INSTANTIATE_TEST_SUITE_P(FeatureModules, OrdinaryProcedureTest,
                         ::testing::Values(OrdinaryCall{"QDR1", 12, "", ""}, OrdinaryCall{"QDTX3", 3, "", ""},
                                           OrdinaryCall{"QDMAIL", 8, "Sales", "Q3"},
                                           OrdinaryCall{"QDTX", -32768, "", ""},
                                           OrdinaryCall{"QDTX5", 500, "not", "mail"}),
                         [](const ::testing::TestParamInfo<OrdinaryCall>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // minus sign of -32768 rules out the procedure number. The index keeps
                           // names unique.
                           return std::string(info.param.module) + "_" + std::to_string(info.index);
                         });

TEST_F(FeatureModulesTest, KillClosesTheWindowsTheModuleStillHasOpen) {
  const std::vector<ThreadNumber> before = RunningThreads();
  // Two windows belong to one module and one to another, so each Kill has to find the windows of
  // its own module.
  ASSERT_TRUE(loader_.Call("QDR3", "", "", 21));
  ASSERT_TRUE(loader_.Call("QDR3", "", "", 22));
  ASSERT_TRUE(loader_.Call("QDTX2", "", "", 21));
  // Not all of them have shown their windows yet: KILL must close those too.
  ASSERT_TRUE(test::WaitUntil([&] { return view_->WindowCaptioned("QDR3 procedure 21").has_value(); }));

  ASSERT_TRUE(loader_.Kill("QDR3"));
  ASSERT_TRUE(loader_.Kill("QDTX2"));
  // Compared directly after the Kills, without a wait: Kill must not return before the module's
  // window threads have ended.
  EXPECT_EQ(RunningThreads(), before) << "a window thread outlived its module's KILL";
  EXPECT_THAT(view_->Messages(), IsEmpty());
}

TEST_F(FeatureModulesTest, WindowsOpenedFromSeveralThreadsEachNameTheirCaller) {
  constexpr int kCallers = 4;
  std::vector<ThreadNumber> callers;
  std::atomic<int> done{0};
  for (int i = 0; i < kCallers; ++i) {
    // `i` is captured by value because the loop changes it while the threads run. The vector is
    // filled by the test's thread alone.
    callers.push_back(StartThread(
        [&, i] {
          loader_.Call("QDR2", "", "", static_cast<std::int16_t>(100 + i));
          ++done;
        },
        0));
  }
  // Each thread counts itself only after its Call has returned. The threads use locals of this
  // test, so none may still be calling when it ends.
  ASSERT_TRUE(test::WaitUntil([&] { return done == kCallers; }));

  for (int i = 0; i < kCallers; ++i) {
    // Caller i asked for procedure 100 + i, so the caption leads back to the thread number in
    // callers[i].
    const std::string caption = "QDR2 procedure " + std::to_string(100 + i);
    std::optional<test::RecordingView::SeenWindow> seen;
    ASSERT_TRUE(test::WaitUntil([&] {
      seen = view_->WindowCaptioned(caption);
      return seen && seen->state.visible;
    })) << caption;
    std::vector<std::string> texts;
    for (const auto& [number, control] : seen->controls) texts.push_back(control.text);
    EXPECT_THAT(texts, Contains("Called from thread " + std::to_string(callers[i])));
    EXPECT_NE(seen->state.thread, callers[i]);
    // Closes the window as a whole, so no control is named and the last value is 0.
    PostEvent(Event{EVENT_CLOSEWINDOW, seen->state.id, 0}, seen->state.thread);
    EXPECT_TRUE(WaitForThreadEnd(seen->state.thread, test::kDeadline));
  }
  for (const auto& line : journal_.Calls("QDR2")) {
    EXPECT_THAT(callers, Contains(line["thread"].toInt())) << "journalled on the calling thread";
  }
}

}  // namespace
}  // namespace korv

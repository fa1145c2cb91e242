/*
 * Checks that the runtime's two questions about the view follow whichever view was installed last.
 * ToldView answers with the flags it was built with, so the test can try the four combinations and
 * then go back to no view. The installed view is shared by the whole process, and the first checks
 * need a start with none installed.
 */
#include "platform/runtime/view.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <memory>

namespace korv {
namespace {

// A view that is whatever it is told to be, and draws nothing.
class ToldView : public View {
 public:
  ToldView(bool interactive, bool ownThread) : interactive_(interactive), ownThread_(ownThread) {}
  bool Interactive() const override { return interactive_; }
  bool DrawsOnAThreadOfItsOwn() const override { return ownThread_; }
  void Update(const WindowChanges&) override {}
  // Answers at once with the default button, so nothing waits for a user.
  std::int32_t MessageBox(const MessageBoxRequest& request) override { return request.defaultButton; }
  void SetBusyCursor(bool) override {}

 private:
  bool interactive_;
  bool ownThread_;
};

TEST(InstalledView, TheRuntimeSaysWhatTheViewInstalledLastIsAndHeadlessWithoutOne) {
  EXPECT_FALSE(ViewIsInteractive());
  EXPECT_FALSE(ViewDrawsOnAThreadOfItsOwn());
  struct Case {
    bool interactive, ownThread;
  };
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    InstallView(std::make_shared<ToldView>(c.interactive, c.ownThread));
    EXPECT_EQ(ViewIsInteractive(), c.interactive) << c.interactive << c.ownThread;
    EXPECT_EQ(ViewDrawsOnAThreadOfItsOwn(), c.ownThread) << c.interactive << c.ownThread;
  }
  // Both flags are set to true first, because the loop ended on false and false, which would look
  // the same as the headless view.
  InstallView(std::make_shared<ToldView>(true, true));
  InstallView(nullptr);  // back to the headless view
  EXPECT_FALSE(ViewIsInteractive());
  EXPECT_FALSE(ViewDrawsOnAThreadOfItsOwn());
}

}  // namespace
}  // namespace korv

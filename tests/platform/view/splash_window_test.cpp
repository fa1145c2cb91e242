// The start-up window: caption-less, centred, its texts in their own fonts and colours.
#include "view_test_support.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <atomic>

namespace korv::test {
namespace {

using SplashWindowTest = QtViewTest;

TEST_F(SplashWindowTest, CaptionlessCentredWithTheTextsInTheirFontsAndColours) {
  ThreadWindow splash(WindowKind::Splash, [](Window& window) {
    window.SetSize(204, 94);
    window.SetFont(Font{"DejaVu Sans", 8, false, -1});
    window.CreateControl(ControlType::String, 1);
    window.SetControlText(1, "Korvalin");
    window.SetControlRect(1, Rect{10, 10, 180, 20});
    window.SetControlFont(1, Font{"DejaVu Sans", 12, true, 0x00FF0000});  // 0x00BBGGRR: blue
    window.ShowControl(1);
    window.CreateControl(ControlType::String, 2);
    window.SetControlText(2, "System loading, please wait.....");
    window.SetControlRect(2, Rect{10, 60, 180, 12});
    window.SetControlFont(2, Font{"", 0, false, 0x000000FF});  // red, in the window's font
    window.ShowControl(2);
  });
  QWidget* widget = Shown<QWidget>(splash);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(widget->size(), QSize(408, 188));
  const QPoint screenCentre = widget->screen()->availableGeometry().center();
  EXPECT_LE((widget->geometry().center() - screenCentre).manhattanLength(), 2);

  auto* title = widget->findChild<QLabel*>(QStringLiteral("control1"));
  auto* status = widget->findChild<QLabel*>(QStringLiteral("control2"));
  ASSERT_TRUE(title && status);
  EXPECT_EQ(title->text(), QStringLiteral("Korvalin"));
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(title->font().pointSize(), 12);
  EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_FALSE(status->font().bold());
  EXPECT_EQ(status->font().pointSize(), 8) << "the window's font where the control names none";
  EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

// Before the event loop runs, Qt runs the pending events while it shows a
// splash window, so the window's close can arrive in the middle of its showing
// (a short start-up does exactly that). The window goes once the showing ends.
TEST_F(SplashWindowTest, ClosedWhileItIsBeingShownGoesAfterTheShowing) {
  class CloseOnShow final : public QObject {
   public:
    explicit CloseOnShow(QtView& view) : view_(view) {}
    std::atomic<WindowId> id{0};
    bool closeSent = false;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && !closeSent && id != 0 &&
          watched->objectName() == QStringLiteral("splash%1").arg(id.load())) {
        closeSent = true;
        WindowChanges gone;
        gone.state.id = id;
        gone.state.kind = WindowKind::Splash;
        gone.closed = true;
        view_.Update(gone);
      }
      return false;
    }

   private:
    QtView& view_;
  };
  CloseOnShow closer(*view_);
  qApp->installEventFilter(&closer);

  // The view draws the window only when this thread runs its events, below.
  ThreadWindow splash(WindowKind::Splash, [](Window& window) { window.SetSize(100, 40); });
  closer.id = splash.Id();
  EXPECT_TRUE(PumpUntil([&] { return closer.closeSent && view_->WidgetFor(splash.Id()) == nullptr; }));
  qApp->removeEventFilter(&closer);
}

}  // namespace
}  // namespace korv::test

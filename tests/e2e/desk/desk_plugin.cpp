// A person at one desktop of a shared office installation, inside an
// unchanged korvapp: a Qt input plugin the test loads through Qt's own
// plugin mechanism (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=korvalindesk).
// On the GUI thread, a step at a time, it logs in as KORVALIN_PERSON_USER
// (password KORVALIN_PERSON_PASSWORD, company KORVALIN_PERSON_COMPANY),
// waits for the frame and its two toolbars, writes what it sees to the file
// named by KORVALIN_PERSON_REPORT, and closes the frame once the test has
// made the file "close-1" in the folder KORVALIN_PERSON_SIGNALS. At the
// log-in window it waits for "login-2" there (the test makes it once the
// administrator has changed the menus), logs in again, writes what it sees
// once more, closes the frame at "close-2" and cancels the log-in, which
// ends the launcher. With KORVALIN_PERSON_RESET_TOOLBAR=1 the person also,
// in the first session once the view is written, opens Customize Toolbar
// from the menu, presses Reset to Default and closes the dialog again.
// Without KORVALIN_PERSON_USER the person logs in nobody: it writes
// "log-in window up" once the log-in window shows, and does nothing more.
//
// Report lines, for session 1 and 2:
//   N menus: &File|&Edit|...                     the menu bar's titles
//   N toolbar: Customers...|Invoices...|...      one line per docked toolbar,
//                                                 its buttons' tooltips left to right
//   1 reset                                       the dialog said the default toolbar is back
//   N over                                        the frame has closed
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "support/qt_person.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace korv::test::person;

// What the person reads off the frame: its menu bar's titles, then one line
// per docked toolbar that shows buttons, in a fixed order.
QStringList Seen(const QMainWindow& frame) {
  QStringList titles;
  for (const QAction* action : frame.menuBar()->actions()) {
    if (action->isVisible()) titles << action->text();
  }
  QStringList toolbars;
  for (const QDockWidget* dock : frame.findChildren<QDockWidget*>()) {
    if (!dock->isVisible()) continue;
    QList<QToolButton*> buttons = dock->findChildren<QToolButton*>();
    buttons.removeIf(
        [](const QToolButton* button) { return !button->isVisible() || button->toolTip().isEmpty(); });
    if (buttons.isEmpty()) continue;
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList tooltips;
    for (const QToolButton* button : buttons) tooltips << button->toolTip();
    toolbars << "toolbar: " + tooltips.join('|');
  }
  toolbars.sort();
  return QStringList{"menus: " + titles.join('|')} + toolbars;
}

class Desk final : public QObject {
 public:
  Desk() {
    user_ = qEnvironmentVariable("KORVALIN_PERSON_USER");
    password_ = qEnvironmentVariable("KORVALIN_PERSON_PASSWORD");
    company_ = qEnvironmentVariable("KORVALIN_PERSON_COMPANY");
    signals_ = qEnvironmentVariable("KORVALIN_PERSON_SIGNALS");
    report_.setFileName(qEnvironmentVariable("KORVALIN_PERSON_REPORT"));
    report_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (user_.isEmpty()) {
      // Nobody to log in: the person only says once the log-in window is up.
      steps_.push_back([this] {
        if (!LoginWindow() || Frame()) return false;
        Say("log-in window up");
        return true;
      });
    } else {
      for (int session = 1; session <= 2; ++session) {
        if (session == 2) steps_.push_back([this] { return Signalled("login-2"); });
        steps_.push_back([this] { return LogIn(); });
        steps_.push_back([this, session] { return Look(session); });
        if (session == 1 && qEnvironmentVariable("KORVALIN_PERSON_RESET_TOOLBAR") == "1") {
          steps_.push_back([this] { return Choose("Customize Toolbar\u2026"); });
          steps_.push_back([this] {
            QWidget* dialog = Window("Customize Toolbar");
            QPushButton* reset = dialog ? Button(dialog, "Reset to Default") : nullptr;
            if (!reset) return false;
            reset->click();
            return true;
          });
          steps_.push_back([this] {
            QWidget* dialog = Window("Customize Toolbar");
            if (!dialog) return false;
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
              if (label->isVisible() && label->text() == "The default toolbar is back.") {
                Say("1 reset");
                Button(dialog, "Close")->click();
                return true;
              }
            }
            return false;
          });
          steps_.push_back([] { return Window("Customize Toolbar") == nullptr; });
        }
        steps_.push_back([this, session] {
          QMainWindow* frame = Frame();
          if (!frame || !Signalled(QString("close-%1").arg(session))) return false;
          frame->close();
          return true;
        });
        steps_.push_back([this, session] {
          if (Frame() || !LoginWindow()) return false;
          Say(QString("%1 over").arg(session));
          return true;
        });
      }
      steps_.push_back([this] {
        QWidget* login = LoginWindow();
        if (!login || Frame()) return false;
        Button(login, "Cancel")->click();
        return true;
      });
    }
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (next_ >= steps_.size()) {
        timer_.stop();
      } else if (steps_[next_]()) {
        ++next_;
      }
    });
    timer_.start(50);
  }

 private:
  bool Signalled(const QString& name) const { return QFile::exists(signals_ + '/' + name); }

  void Say(const QString& line) {
    report_.write((line + '\n').toUtf8());
    report_.flush();
  }

  bool Choose(const QString& text) {
    QAction* action = MenuEntry(text);
    if (!action) return false;
    action->trigger();
    return true;
  }

  bool LogIn() {
    if (QMessageBox* box = MessageBox()) {
      Say("message: " + box->text());
      box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
      return false;
    }
    return korv::test::person::LogIn(user_, password_, company_);
  }

  // Once both toolbars show their buttons and what the frame shows has
  // stayed the same for a few steps, it is written down.
  bool Look(int session) {
    QMainWindow* frame = Frame();
    if (!frame || MessageBox()) return false;
    const QStringList seen = Seen(*frame);
    if (seen.size() < 3 || seen != last_) {
      last_ = seen;
      same_ = 0;
      return false;
    }
    if (++same_ < 4) return false;
    for (const QString& line : seen) Say(QString("%1 %2").arg(session).arg(line));
    last_.clear();
    same_ = 0;
    return true;
  }

  QString user_, password_, company_, signals_;
  QFile report_;
  QTimer timer_;
  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
  QStringList last_;
  int same_ = 0;
};

class DeskPlugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "desk_plugin.json")
 public:
  QObject* create(const QString& key, const QString&) override {
    return key.compare("korvalindesk", Qt::CaseInsensitive) == 0 ? new Desk : nullptr;
  }
};

}  // namespace

#include "desk_plugin.moc"

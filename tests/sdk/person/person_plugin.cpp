// A person at the screen of an installed, unchanged korvapp: a Qt input
// plugin that the test loads into the launcher's process through Qt's own
// plugin mechanism (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=korvalinperson).
// On the GUI thread, a step at a time, it does what a person would with the
// real widgets: types into the log-in window, picks menu entries, fills in
// dialogs, answers message boxes, and writes what it saw, one line a step, to
// the file named by KORVALIN_PERSON_REPORT.
//
// The walk: answer a message at start-up, if there is one; log in as KORVALIN_PERSON_USER with
// KORVALIN_PERSON_OLD; open a stand-in function (Customers...); Change Password three times (a wrong old
// password, two new ones that differ, then right) to KORVALIN_PERSON_NEW;
// About; Log Off; log in again with the new password; close the frame; Cancel.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/qt_person.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace korv::test::person;

class Person final : public QObject {
 public:
  Person() {
    user_ = qEnvironmentVariable("KORVALIN_PERSON_USER");
    old_ = qEnvironmentVariable("KORVALIN_PERSON_OLD");
    new_ = qEnvironmentVariable("KORVALIN_PERSON_NEW");
    report_.setFileName(qEnvironmentVariable("KORVALIN_PERSON_REPORT"));
    report_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    Plan();
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_.start(50);
  }

 private:
  // A step is done when it returns true; until then it is tried again.
  using Action = std::function<bool()>;

  void Say(const QString& line) {
    report_.write((line + '\n').toUtf8());
    report_.flush();
  }

  void Step() {
    if (next_ >= steps_.size()) {
      timer_.stop();
      return;
    }
    if (steps_[next_]()) ++next_;
  }

  Action LogIn(const QString& password) {
    return [this, password] {
      // What the launcher says before the log-in (a module it could not load) is read and answered first.
      if (QMessageBox* box = MessageBox()) {
        Say("start-up message: " + box->text());
        box->button(QMessageBox::Ok)->click();
        return false;
      }
      if (!korv::test::person::LogIn(user_, password, "DEMO01")) return false;
      Say("logged in");
      return true;
    };
  }

  Action Choose(const QString& text) {
    return [this, text] {
      QAction* action = MenuEntry(text);
      if (!action) return false;
      Say("chose " + text);
      action->trigger();
      return true;
    };
  }

  Action FillChangePassword(const QString& old, const QString& first, const QString& second) {
    return [this, old, first, second] {
      QWidget* dialog = Window("Change Password");
      if (!dialog || MessageBox()) return false;
      const std::vector<QLineEdit*> entries = Entries(dialog);
      if (entries.size() != 3) return false;
      Say(QString("password entries hidden: %1")
              .arg(std::all_of(entries.begin(), entries.end(),
                               [](QLineEdit* e) { return e->echoMode() == QLineEdit::Password; })
                       ? "yes"
                       : "no"));
      Type(entries[0], old);
      Type(entries[1], first);
      Type(entries[2], second);
      Button(dialog, "OK")->click();
      return true;
    };
  }

  Action Answer() {
    return [this] {
      QMessageBox* box = MessageBox();
      if (!box) return false;
      Say("message: " + box->text());
      box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
      return true;
    };
  }

  Action WaitGone(const QString& title) {
    return [this, title] {
      if (Window(title)) return false;
      Say("closed: " + title);
      return true;
    };
  }

  void Plan() {
    steps_.push_back(LogIn(old_));
    // A function QDTX leaves to the stand-in procedures opens their small window in the frame.
    steps_.push_back(Choose("Customers..."));
    steps_.push_back([this] {
      QMainWindow* frame = Frame();
      auto* area = frame ? frame->findChild<QMdiArea*>() : nullptr;
      if (!area) return false;
      for (QMdiSubWindow* window : area->subWindowList()) {
        if (window->isVisible() && window->windowTitle().startsWith("QDTX procedure")) {
          Say("stand-in window: " + window->windowTitle());
          return true;
        }
      }
      return false;
    });
    steps_.push_back(Choose("Change Password..."));
    steps_.push_back(FillChangePassword("not-" + old_, new_, new_));
    steps_.push_back(Answer());
    steps_.push_back(FillChangePassword(old_, new_, new_ + "x"));
    steps_.push_back(Answer());
    steps_.push_back(FillChangePassword(old_, new_, new_));
    steps_.push_back(Answer());
    steps_.push_back(WaitGone("Change Password"));
    steps_.push_back(Choose("About Korvalin..."));
    steps_.push_back([this] {
      QWidget* about = Window("About Korvalin");
      if (!about) return false;
      QList<QLabel*> labels = about->findChildren<QLabel*>();
      std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
      for (QLabel* label : labels) Say("about: " + label->text());
      Button(about, "Close")->click();
      return true;
    });
    steps_.push_back(WaitGone("About Korvalin"));
    steps_.push_back(Choose("Log Off"));
    steps_.push_back([this] {
      if (Frame() || !LoginWindow()) return false;
      Say("log-in window back");
      return true;
    });
    steps_.push_back(LogIn(new_));
    steps_.push_back([this] {
      QMainWindow* frame = Frame();
      if (!frame) return false;
      Say("frame: " + frame->windowTitle());
      frame->close();
      return true;
    });
    steps_.push_back([this] {
      QWidget* login = LoginWindow();
      if (!login || Frame()) return false;
      Say("cancelled");
      Button(login, "Cancel")->click();
      return true;
    });
  }

  QString user_, old_, new_;
  QFile report_;
  QTimer timer_;
  std::vector<Action> steps_;
  std::size_t next_ = 0;
};

class PersonPlugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "person_plugin.json")
 public:
  QObject* create(const QString& key, const QString&) override {
    return key.compare("korvalinperson", Qt::CaseInsensitive) == 0 ? new Person : nullptr;
  }
};

}  // namespace

#include "person_plugin.moc"

// Change Password: the logged-in user's own new password.
//
// The dialog runs on its own runtime thread. OK checks, in this order: the
// two new entries are the same, the new password keeps the installation's
// rule (modules/qddf/password_change.h), and the old password is right; only
// then is the new password's hash stored. A refusal says why and the dialog
// stays for another try; the entries it concerns are emptied. Passwords are
// never shown, journalled or kept once the dialog is closed.
#include "account_windows.h"

#include "modules/qddf/gv.h"
#include "modules/qddf/password_change.h"
#include "modules/qddf/shared_value.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"

#include <string>

namespace qdtx_account {
namespace {

// Kept untranslated here; each place that shows it passes it through korv::Tr.
constexpr const char* kCaption = KORV_TR_NOOP("QDTX", "Change Password");

// A password taken from an entry, wiped from memory when it goes.
class Secret {
 public:
  explicit Secret(std::string text) : text_(std::move(text)) {}
  // With copying deleted, and so no implicit move either, a Secret stays in the scope that made it
  // and the text is not duplicated by accident.
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  // Runs on every way out of Attempt, early returns included, so a refused try leaves none of its
  // three Secrets unwiped.
  ~Secret() { qddf::WipeBytes(text_.data(), text_.size()); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The constructor builds the controls, Init opens the window, and TakeFieldEvent sends an accepted
// OK to Attempt. Only a successful change or Cancel posts completion from here; a refusal just
// returns, which leaves the dialog open with its controls as Refuse set them.
class ChangePasswordWindow final : public korv::WindowManager {
 public:
  ChangePasswordWindow(std::string userId, qddf::PasswordRule rule)
      : window_(korv::WindowKind::Dialog), userId_(std::move(userId)), rule_(rule) {
    window_.SetCaption(korv::Tr("QDTX", kCaption));
    // The right-hand controls end at 232 (100 + 132 for the entries, 182 + 50 for Cancel) and the
    // buttons at 120 (104 + 16), which leaves a margin of 8 on both sides. A wider or lower
    // control needs a larger window.
    window_.SetGeometry({0, 0, 240, 128});
    window_.SetEscapeCloses(true);
    // Reads the member, not the parameter: userId has already been moved from at this point.
    Label(korv::Fill(korv::Tr("QDTX", "Changing the password of %1."), {userId_}), {8, 8, 224, 10});
    Label(qddf::DescribePasswordRule(rule_), {8, 20, 224, 20});
    Label(korv::Tr("QDTX", "Old password:"), {8, 46, 90, 10});
    old_ = Entry({100, 44, 132, 12});
    Label(korv::Tr("QDTX", "New password:"), {8, 64, 90, 10});
    new_ = Entry({100, 62, 132, 12});
    Label(korv::Tr("QDTX", "New password again:"), {8, 82, 90, 10});
    again_ = Entry({100, 80, 132, 12});
    ok_ = Button(korv::Tr("QDTX", "OK"), {128, 104, 50, 16});
    window_.SetDefaultButton(ok_, true);
    cancel_ = Button(korv::Tr("QDTX", "Cancel"), {182, 104, 50, 16});
    window_.SetCancelButton(cancel_, true);
  }

  std::int32_t Init() override {
    // Any level other than benign goes straight back to the caller, and the window is not opened.
    if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
    Open(window_, nullptr);
    SetAlerts();
    return korv::LEVEL_BENIGN;
  }

  std::int32_t TakeFieldEvent() override {
    if (EventCode() == korv::EVENT_ACCEPTED) {
      if (Field() == ok_) {
        Attempt();
      } else if (Field() == cancel_) {
        // Set before completion is posted, so the outcome is already in place when the manager
        // ends.
        RESPONSE = korv::RESPONSE_CANCELLED;
        PostCompleted();
      }
    }
    return WindowManager::TakeFieldEvent();
  }

  std::int32_t Kill() override {
    // The model outlives the manager; no password stays in it.
    for (korv::ControlNumber entry : {old_, new_, again_}) window_.SetEntryValue(entry, std::string());
    return WindowManager::Kill();
  }

 private:
  void Label(std::string text, korv::Rect rect) {
    const korv::ControlNumber label = window_.CreateControl(korv::ControlType::String);
    window_.SetControlText(label, std::move(text));
    window_.SetControlRect(label, rect);
    window_.ShowControl(label);
  }
  korv::ControlNumber Entry(korv::Rect rect) {
    const korv::ControlNumber entry = window_.CreateControl(korv::ControlType::Entry);
    window_.SetControlRect(entry, rect);
    // Masked before it is shown, so the entry never appears with readable text.
    window_.SetPassword(entry, true);
    window_.ShowControl(entry);
    return entry;
  }
  korv::ControlNumber Button(std::string text, korv::Rect rect) {
    const korv::ControlNumber button = window_.CreateControl(korv::ControlType::Button);
    window_.SetControlText(button, std::move(text));
    window_.SetControlRect(button, rect);
    window_.ShowControl(button);
    return button;
  }
  // An empty `clear` list leaves all entries as typed.
  void Refuse(const std::string& why, std::initializer_list<korv::ControlNumber> clear) {
    // Emptied before the message, so nothing typed after it is lost.
    for (korv::ControlNumber entry : clear) window_.SetEntryValue(entry, std::string());
    korv::Message(why, korv::Tr("QDTX", kCaption), korv::MessageIcon::Error);
  }

  void Attempt() {
    const Secret oldPassword(window_.EntryValue(old_));
    const Secret newPassword(window_.EntryValue(new_));
    const Secret again(window_.EntryValue(again_));
    // Two empty entries count as equal here; whether an empty password is acceptable is left to
    // PasswordProblem.
    if (newPassword.text() != again.text()) {
      Refuse(korv::Tr("QDTX", "The two new passwords are not the same. Please type the new password twice."),
             {new_, again_});
      return;
    }
    // An empty text means the rule is kept. The old password has not been verified yet at this
    // point; ChangePassword does that below.
    if (const std::string problem =
            qddf::PasswordProblem(rule_, userId_, oldPassword.text(), newPassword.text());
        !problem.empty()) {
      Refuse(problem, {new_, again_});
      return;
    }
    std::string why;
    // Each result has its own case and there is no default: a result added to PasswordChange needs
    // a case here, or OK would end without any message.
    switch (qddf::ChangePassword(userId_, oldPassword.text(), newPassword.text(), why)) {
      case qddf::PasswordChange::Changed:
        korv::Message(
            korv::Tr("QDTX", "Your password has been changed. Use the new one from your next log-in on."),
            korv::Tr("QDTX", kCaption), korv::MessageIcon::Information);
        RESPONSE = korv::RESPONSE_COMPLETED;
        PostCompleted();
        return;
      case qddf::PasswordChange::WrongOldPassword:
        // Only the old entry is emptied, so the new password, which already passed both checks,
        // need not be typed again.
        Refuse(korv::Tr("QDTX", "The old password is not correct. Nothing was changed."), {old_});
        return;
      case qddf::PasswordChange::ChangedMeanwhile:
        Refuse(
            korv::Tr("QDTX",
                     "Your password was changed elsewhere while this window was open. Nothing was changed; "
                     "type the current password as the old one."),
            {old_});
        return;
      // The entries are not at fault here, so none is emptied and OK can simply be pressed again.
      case qddf::PasswordChange::Failed:
        Refuse(
            korv::Fill(
                korv::Tr(
                    "QDTX",
                    "The password could not be changed (%1). Nothing was changed; please try again later."),
                {why}),
            {});
        return;
    }
  }

  korv::Window window_;
  std::string userId_;
  qddf::PasswordRule rule_;
  korv::ControlNumber old_ = 0, new_ = 0, again_ = 0, ok_ = 0, cancel_ = 0;
};

}  // namespace

void RunChangePasswordWindow() {
  // Read once into a string of its own, so the dialog keeps working for the user it was opened
  // for.
  const std::string userId = GV::CSYSTEM.SysUserId.str();
  if (userId.empty()) {
    korv::Message(korv::Tr("QDTX", "Nobody is logged in, so there is no password to change."),
                  korv::Tr("QDTX", kCaption), korv::MessageIcon::Warning);
    return;
  }
  // The rule is read at each opening, so a changed setting applies from the next dialog on, not to
  // one already open.
  ChangePasswordWindow window(userId, qddf::ReadPasswordRule(GV::CSYSTEM.SysIniFile.str()));
  window.Run();
}

}  // namespace qdtx_account

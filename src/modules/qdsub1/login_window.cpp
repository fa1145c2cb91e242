/*
 * Runs the log-in dialogue: the constructor fills the entries, Init opens the window, and
 * TakeFieldEvent turns the two buttons into an attempt or a cancellation. An attempt passes the
 * entries through CheckLogin; acceptance makes the user current and ends the window, while a
 * refusal becomes a message and leaves it open. The outcome is kept in result_, which reads as
 * cancelled until an attempt succeeds. CheckLoginDefinition tests beforehand that the window has
 * the controls used here.
 */
#include "modules/qdsub1/login_window_p.h"

#include <cctype>

#include "modules/qddf/installation.h"
#include "modules/qddf/shared_value.h"
#include "modules/qdsub1/login_check_p.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"

namespace qdsub1 {
namespace {

// Trailing blanks are dropped before quoting, so "ann  " is shown as "ann".
std::string Quoted(std::string_view text) { return "\"" + std::string(korv::ClipRight(text)) + "\""; }

std::string RefusalText(const LoginCheck& check, std::string_view userId, std::string_view companyCode) {
  switch (check.result) {
    case kLoginUnknownUser:
      return korv::Fill(korv::Tr("Login", "The user id %1 is not known, or the user is switched off."),
                        {Quoted(userId)});
    case kLoginWrongPassword:
      return korv::Tr("Login", "The password is not correct. Please try again.");
    case kLoginPasswordTooLong:
      return korv::Fill(
          korv::Tr("Login",
                   "The password is longer than %1 bytes, the most a log-in takes. It is refused, not cut."),
          {std::to_string(qddf::kMaxPasswordBytes)});
    case kLoginUnknownCompany:
      // Shows the code in the key's width of eight characters, the part the company record is read
      // with.
      return korv::Fill(korv::Tr("Login", "There is no company with the code %1."),
                        {Quoted(korv::FixedText<kCompanyKeyWidth>(korv::ClipRight(companyCode)).clip())});
    default:
      if (check.databaseProblem && !check.reason.empty()) {
        // Here the reason opens the sentence, so "no connection" becomes "No connection"; front()
        // needs the non-empty check above, and toupper needs the unsigned cast for bytes over
        // 0x7F.
        std::string sentence = check.reason;
        sentence.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence.front())));
        return korv::Fill(korv::Tr("Login", "%1. Please try again, or ask your administrator."), {sentence});
      }
      return korv::Fill(
          korv::Tr("Login",
                   "The log-in could not be checked (%1). Please try again, or ask your administrator."),
          {check.reason});
  }
}

// The entry's text, wiped from memory once the check has used it.
class SecretText {
 public:
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { qddf::WipeBytes(text_.data(), text_.size()); }
  // Borrowed from text_, so it must not be used after this object is gone.
  std::string_view view() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::string CheckLoginDefinition(const korv::Window& window) {
  const struct {
    korv::ControlNumber number;
    korv::ControlType type;
  } expected[] = {
      {kUserIdEntry, korv::ControlType::Entry},   {kPasswordEntry, korv::ControlType::Entry},
      {kCompanyEntry, korv::ControlType::Entry},  {kOkButton, korv::ControlType::Button},
      {kCancelButton, korv::ControlType::Button},
  };
  // Stops at the first mismatch: if control 7 is missing or not a button, the answer is "the
  // log-in window has no button number 7".
  for (const auto& control : expected) {
    if (window.TypeOf(control.number) != control.type) {
      return "the log-in window has no " +
             std::string(control.type == korv::ControlType::Entry ? "entry" : "button") + " number " +
             std::to_string(control.number);
    }
  }
  return {};
}

// The title is copied because Init and Attempt use it later, when the views in `primed` may no
// longer be valid.
LoginWindow::LoginWindow(korv::Window& window, const Primed& primed) : window_(window), title_(primed.title) {
  window_.SetEntryValue(kUserIdEntry, std::string(korv::ClipRight(primed.userId)));
  window_.SetEntryValue(kPasswordEntry, std::string(korv::ClipRight(primed.password)));
  window_.SetEntryValue(kCompanyEntry, std::string(korv::ClipRight(primed.companyCode)));
  // The password is typed hidden whatever the definition says.
  window_.SetPassword(kPasswordEntry, true);
}

std::int32_t LoginWindow::Init() {
  // Any level but benign is passed on before the window is opened.
  if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
  // Set on each start, so an ending without an accepted attempt counts as cancelled.
  result_ = kLoginCancelled;
  // A caller without a title of its own keeps the definition's caption.
  if (!korv::ClipRight(title_).empty()) window_.SetCaption(title_);
  Open(window_, nullptr);
  SetAlerts();
  return korv::LEVEL_BENIGN;
}

std::int32_t LoginWindow::TakeFieldEvent() {
  if (EventCode() == korv::EVENT_ACCEPTED) {
    if (Field() == kOkButton) {
      Attempt();
    } else if (Field() == kCancelButton) {
      result_ = kLoginCancelled;
      PostCompleted();
      RESPONSE = korv::RESPONSE_CANCELLED;
    }
  }
  // The base class gets the event in every case, also after OK or Cancel was handled above.
  return WindowManager::TakeFieldEvent();
}

// Leaves result_ alone, so Result() still gives the outcome afterwards.
std::int32_t LoginWindow::Kill() {
  // The model outlives the window; the password does not stay in it.
  window_.SetEntryValue(kPasswordEntry, std::string());
  return WindowManager::Kill();
}

void LoginWindow::Attempt() {
  const std::string userId = window_.EntryValue(kUserIdEntry);
  // Held on the stack so that the view outlasts CheckLogin and the text is wiped on either way
  // out.
  const SecretText password(window_.EntryValue(kPasswordEntry));
  const std::string companyCode = window_.EntryValue(kCompanyEntry);
  const LoginCheck check = CheckLogin(userId, password.view(), companyCode);
  // Only an accepted check may reach MakeCurrent; a refusal posts no completion, which is what
  // allows another try.
  if (check.result == kLoggedIn) {
    MakeCurrent(check);
    result_ = kLoggedIn;
    PostCompleted();
    return;
  }
  // Cleared before the message, so that what the person types once it is
  // answered is never overwritten.
  if (check.result == kLoginWrongPassword) window_.SetEntryValue(kPasswordEntry, std::string());
  korv::Message(RefusalText(check, userId, companyCode), title_, korv::MessageIcon::Error);
}

}  // namespace qdsub1

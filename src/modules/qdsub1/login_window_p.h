// The log-in window (resources/windows/login.json) and the manager that runs
// it: three entries, OK and Cancel. OK checks what the person entered; a
// refusal is explained in a message box and the window stays open for
// another try. Cancel, Escape (which presses Cancel) and the close box give
// up.
#pragma once

#include <string>
#include <string_view>

#include "modules/qdsub1/login.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/event.h"

namespace korv {
class Window;
}

namespace qdsub1 {

inline constexpr std::string_view kLoginWindowDefinition = "login";

// Control numbers of the definition.
inline constexpr korv::ControlNumber kUserIdEntry = 2;
inline constexpr korv::ControlNumber kPasswordEntry = 4;
inline constexpr korv::ControlNumber kCompanyEntry = 6;
inline constexpr korv::ControlNumber kOkButton = 7;
inline constexpr korv::ControlNumber kCancelButton = 8;

// Empty when `window` has the controls above, else what is wrong with it.
std::string CheckLoginDefinition(const korv::Window& window);

class LoginWindow final : public korv::WindowManager {
 public:
  struct Primed {
    std::string_view title;
    std::string_view userId;
    std::string_view password;
    std::string_view companyCode;
  };

  // `window` must outlive the manager; it is opened by Init.
  LoginWindow(korv::Window& window, const Primed& primed);

  LoginResult Result() const { return result_; }

  std::int32_t Init() override;
  std::int32_t TakeFieldEvent() override;
  std::int32_t Kill() override;

 private:
  void Attempt();

  korv::Window& window_;
  std::string title_;
  LoginResult result_ = kLoginCancelled;
};

}  // namespace qdsub1

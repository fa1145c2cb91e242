/*
 * Translates a message box request into a Qt box and the clicked button back into a request bit.
 * One table serves both directions, so a button missing from it can be neither shown nor answered.
 * The caller shows the box between the two calls and passes the same request to both.
 */
#include "platform/view/qt/message_box.h"

#include "platform/view/qt/qt_convert.h"

#include <QApplication>
#include <QMessageBox>

namespace korv::qt {
namespace {

struct ButtonPair {
  std::int32_t bit;
  QMessageBox::StandardButton button;
};

constexpr ButtonPair kButtons[] = {
    {BUTTON_OK, QMessageBox::Ok},         {BUTTON_YES, QMessageBox::Yes},
    {BUTTON_NO, QMessageBox::No},         {BUTTON_CANCEL, QMessageBox::Cancel},
    {BUTTON_ABORT, QMessageBox::Abort},   {BUTTON_RETRY, QMessageBox::Retry},
    {BUTTON_IGNORE, QMessageBox::Ignore},
};

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Matches one whole bit: zero or a combination of bits gives NoButton, and the box then gets no
// explicit default.
QMessageBox::StandardButton ButtonOf(std::int32_t bit) {
  for (const ButtonPair& pair : kButtons) {
    if (pair.bit == bit) return pair.button;
  }
  return QMessageBox::NoButton;
}

}  // namespace

// A parent also deletes the box, so a caller whose parent window may go first must release the
// pointer.
std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setObjectName(QStringLiteral("messageBox"));
  box->setIcon(IconOf(request.icon));
  box->setText(ToQString(request.text));
  box->setWindowTitle(request.caption.empty() ? QApplication::applicationDisplayName()
                                              : ToQString(request.caption));
  QMessageBox::StandardButtons buttons;
  for (const ButtonPair& pair : kButtons) {
    if (request.buttons & pair.bit) buttons |= pair.button;
  }
  // A request without a known button still gets Ok, so the user can close the box.
  box->setStandardButtons(buttons ? buttons : QMessageBox::Ok);
  if (QMessageBox::StandardButton chosen = ButtonOf(request.defaultButton); chosen != QMessageBox::NoButton) {
    box->setDefaultButton(chosen);
  }
  // Yes with No escapes to No; with Cancel added, Escape means Cancel.
  if (request.buttons & BUTTON_CANCEL) {
    box->setEscapeButton(QMessageBox::Cancel);
  } else if (request.buttons & BUTTON_NO) {
    box->setEscapeButton(QMessageBox::No);
  }
  return box;
}

std::int32_t AnswerOf(const QMessageBox& box, const MessageBoxRequest& request) {
  const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  for (const ButtonPair& pair : kButtons) {
    // The clicked button must also have been requested: the Ok added to a request without buttons
    // falls through to CancelAnswer, as does a box closed without a click.
    if (pair.button == clicked && (request.buttons & pair.bit)) return pair.bit;
  }
  return CancelAnswer(request);
}

}  // namespace korv::qt

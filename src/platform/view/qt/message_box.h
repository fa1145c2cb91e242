// A runtime message box request as a QMessageBox, and the answer back as one
// of the request's BUTTON_ bits. GUI thread only.
#pragma once

#include "platform/runtime/view.h"

#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace korv::qt {

std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxRequest& request, QWidget* parent);

// The button the user chose; a box closed without one answers as Escape would
// (Cancel, else No, else the default button).
std::int32_t AnswerOf(const QMessageBox& box, const MessageBoxRequest& request);

}  // namespace korv::qt

// A list control on screen: one row per ListRow of the model, each drawn
// with its icon, its text, its detail in a quieter colour beside it and its
// keys at the right edge. Assistive technology reads a row as "text, detail,
// keys" and the list by the control's text.
//
// Only what the user does is reported (SelectedByUser, ActivatedByUser):
// rows and the selection set from the model are applied with the signals
// blocked, so they never come back to the model as the user's doing.
#pragma once

#include "platform/runtime/control.h"

#include <QListWidget>

#include <functional>
#include <vector>

namespace korv::qt {

class ListControl final : public QListWidget {
 public:
  explicit ListControl(QWidget* parent);

  // Row from 1; 0 when none is selected.
  std::function<void(std::int32_t row)> SelectedByUser;
  std::function<void()> ActivatedByUser;

  void SetRows(const std::vector<ListRow>& rows);
  void SetSelected(std::int32_t row);
  // One click opens a row, as a double click or Enter always does.
  void SetClickOpens(bool on) { clickOpens_ = on; }

 private:
  bool clickOpens_ = false;
};

}  // namespace korv::qt

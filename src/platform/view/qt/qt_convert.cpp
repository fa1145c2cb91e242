#include "platform/view/qt/qt_convert.h"

#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace korv::qt {

QRect ToPixels(const Rect& rect) {
  return QRect(ToPixels(rect.x), ToPixels(rect.y), ToPixels(rect.width), ToPixels(rect.height));
}

Rect ToUnits(const QRect& rect) {
  return Rect{ToUnits(rect.x()), ToUnits(rect.y()), ToUnits(rect.width()), ToUnits(rect.height())};
}

std::optional<QColor> ToColor(std::int32_t bgr) {
  if (bgr < 0) return std::nullopt;
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void ApplyFont(QWidget& widget, const Font& font) {
  // A default-constructed QFont resolves nothing: the widget keeps inheriting
  // every attribute the model does not name.
  QFont resolved;
  const bool fullFont = !font.family.empty() || font.points > 0;
  if (!font.family.empty()) resolved.setFamily(ToQString(font.family));
  if (font.points > 0) resolved.setPointSize(font.points);
  // A named family or size is a whole font: "not bold" then means regular.
  if (fullFont || font.bold) resolved.setBold(font.bold);
  widget.setFont(resolved);

  QPalette palette;
  if (const std::optional<QColor> color = ToColor(font.color)) {
    palette.setColor(QPalette::WindowText, *color);
    palette.setColor(QPalette::Text, *color);
    palette.setColor(QPalette::ButtonText, *color);
  }
  widget.setPalette(palette);
}

void ApplyVisibility(QWidget& window, bool visible, bool maximized) {
  if (!visible) {
    window.hide();
  } else if (maximized) {
    // Without a window manager nobody acts on the request to maximise, so the
    // window takes the screen's free area itself first.
    if (window.isWindow() && window.screen()) window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
  } else if (window.isMaximized()) {
    window.showNormal();
  } else {
    window.show();
  }
}

}  // namespace korv::qt

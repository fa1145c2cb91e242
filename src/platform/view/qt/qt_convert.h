// Conversions between the window models' values and Qt's: window units and
// pixels, UTF-8 text, fonts and 0x00BBGGRR colours. GUI thread only where a
// function reads the application's font.
#pragma once

#include "platform/runtime/control.h"
#include "platform/runtime/view.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace korv::qt {

inline int ToPixels(std::int32_t units) { return qRound(units * kPixelsPerWindowUnit); }
inline std::int32_t ToUnits(int pixels) { return qRound(pixels / kPixelsPerWindowUnit); }

QRect ToPixels(const Rect& rect);
Rect ToUnits(const QRect& rect);

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string ToStdString(const QString& text) { return text.toStdString(); }

// The model's colour 0x00BBGGRR; nullopt for the default colour (-1).
std::optional<QColor> ToColor(std::int32_t bgr);

// Gives `widget` the model's font and colour. Only what the model names is set,
// so everything else still comes from the window (Qt combines a child's font
// with its parent's attribute by attribute).
void ApplyFont(QWidget& widget, const Font& font);

// Shows, hides, maximises or restores a top-level or child window as its
// model says.
void ApplyVisibility(QWidget& window, bool visible, bool maximized);

}  // namespace korv::qt

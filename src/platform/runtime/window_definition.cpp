/*
 * Turns a JSON text into a window model, or into an error that begins with the name of its source.
 * LoadWindowDefinition finds and reads the file and hands its bytes to WindowFromDefinition, which
 * sets up the window first and then its controls in the order of the array. An unknown kind or
 * type word, or a refused control number, ends the work; other values that are absent or of the
 * wrong JSON type fall back to a default without an error. A half-built window goes with its
 * unique_ptr on such a return, so the caller gets a finished window or none.
 */
#include "platform/runtime/window_definition.h"

#include "platform/runtime/runtime.h"

#include "platform/runtime/regular_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace korv {
namespace {

// Goes by defaults where a key is absent: an empty object gives an empty family, 0 points, not
// bold and colour -1.
Font ReadFont(const QJsonObject& object) {
  Font font;
  font.family = object.value("family").toString().toStdString();
  font.points = object.value("points").toInt(0);
  font.bold = object.value("bold").toBool(false);
  font.color = object.value("color").toInt(-1);
  return font;
}

// The words are matched exactly, case included: "Dialog" is not found.
const std::map<QString, WindowKind> kKinds = {
    {"frame", WindowKind::Frame}, {"tool", WindowKind::Tool},     {"dialog", WindowKind::Dialog},
    {"child", WindowKind::Child}, {"splash", WindowKind::Splash},
};

const std::map<QString, ControlType> kControlTypes = {
    {"string", ControlType::String}, {"entry", ControlType::Entry}, {"button", ControlType::Button},
    {"panel", ControlType::Panel},   {"line", ControlType::Line},   {"list", ControlType::List},
};

// A definition names pictures of the program's own: "~" marks them so, unless
// the name is already marked or is a full path.
std::string ProgramResource(const QString& name) {
  // An empty name stays empty, so a definition without an icon does not ask for a resource called
  // "~". The size test keeps name[1] in range. "logo.svg" becomes "~logo.svg", while "C:/logo.svg"
  // stays as it is.
  if (name.isEmpty() || name.startsWith('~') || name.startsWith('/') || (name.size() > 1 && name[1] == ':')) {
    return name.toStdString();
  }
  return "~" + name.toStdString();
}

}  // namespace

DefinitionResult WindowFromDefinition(const std::string& json, const std::string& source) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
  // A syntax error gives a null document; a text that parses but holds an array at its top is
  // refused here as well.
  if (document.isNull() || !document.isObject()) {
    return {nullptr, source + ": not a window definition (" + parseError.errorString().toStdString() + ")"};
  }
  const QJsonObject root = document.object();
  const auto kind = kKinds.find(root.value("kind").toString("dialog"));
  if (kind == kKinds.end()) return {nullptr, source + ": unknown window kind"};

  auto window = std::make_unique<Window>(kind->second);
  window->SetCaption(root.value("caption").toString().toStdString());
  window->SetIcon(ProgramResource(root.value("icon").toString()));
  window->SetWallpaper(ProgramResource(root.value("wallpaper").toString()));
  window->SetMaximized(root.value("maximized").toBool(false));
  if (root.contains("font")) window->SetFont(ReadFont(root.value("font").toObject()));
  window->SetSize(root.value("width").toInt(0), root.value("height").toInt(0));
  // One coordinate is enough to place the window: with "x": 10 alone it goes to 10, 0.
  if (root.contains("x") || root.contains("y"))
    window->SetPosition(root.value("x").toInt(0), root.value("y").toInt(0));
  if (root.contains("statusZones")) {
    std::vector<std::int32_t> widths;
    // An entry that is no whole number counts as -1: [90, "a"] gives 90 and -1.
    for (const QJsonValue& width : root.value("statusZones").toArray()) widths.push_back(width.toInt(-1));
    window->SetStatusZones(std::move(widths));
  }

  for (const QJsonValue& value : root.value("controls").toArray()) {
    const QJsonObject object = value.toObject();
    // An array element that is no object reads as an empty one, so it ends here with an empty type
    // name in the error.
    const auto type = kControlTypes.find(object.value("type").toString());
    if (type == kControlTypes.end()) {
      return {nullptr,
              source + ": unknown control type \"" + object.value("type").toString().toStdString() + "\""};
    }
    // The setters below go by the number that CreateControl returns, not by the one in the JSON,
    // which is 0 when the key is absent.
    const ControlNumber number = window->CreateControl(type->second, object.value("number").toInt(0));
    if (number == 0) return {nullptr, source + ": control number used twice"};
    window->SetControlRect(number, Rect{object.value("x").toInt(0), object.value("y").toInt(0),
                                        object.value("width").toInt(0), object.value("height").toInt(0)});
    window->SetControlText(number, object.value("text").toString().toStdString());
    if (object.contains("font")) window->SetControlFont(number, ReadFont(object.value("font").toObject()));
    window->SetDefaultButton(number, object.value("default").toBool(false));
    window->SetCancelButton(number, object.value("cancel").toBool(false));
    window->SetPassword(number, object.value("password").toBool(false));
    window->SetButtonIcon(number, ProgramResource(object.value("icon").toString()));
    window->SetButtonFlat(number, object.value("flat").toBool(false));
    window->SetTooltip(number, object.value("tooltip").toString().toStdString());
    window->SetShortcut(number, object.value("shortcut").toString().toStdString());
    window->SetEntryReportsEdits(number, object.value("reportsEdits").toBool(false));
    window->SetEntrySteers(number, object.value("steers").toInt(0));
    window->SetListClickOpens(number, object.value("clickOpens").toBool(false));
    // Comes after the texts and flags, so the control is complete when it is made visible. The
    // JSON key says hidden and the model says visible, hence the negation.
    window->ShowControl(number, !object.value("hidden").toBool(false));
  }
  return {std::move(window), {}};
}

DefinitionResult LoadWindowDefinition(const std::string& name) {
  // The path doubles as the source name, so errors in the JSON name the file too.
  const std::string path = ResourceFolder() + "/windows/" + name + ".json";
  // Never waits: a named pipe in the definition's place is refused.
  const FileRead read = ReadRegularFile(path);
  switch (read.outcome) {
    case FileRead::Outcome::Read:
      return WindowFromDefinition(read.bytes, path);
    case FileRead::Outcome::Missing:
      return {nullptr, path + ": No such file or directory"};
    default:
      return {nullptr, path + ": " + read.problem};
  }
}

}  // namespace korv

// Window definitions: the launcher's fixed windows (splash, progress, frame,
// toolbars, log-in) are described in JSON files among the program's resources
// (resources/windows/NAME.json) and made into window models here.
//
// A definition:
//   { "kind": "dialog" | "frame" | "tool" | "child" | "splash",
//     "caption": "...", "icon": "...", "wallpaper": "...",
//     "width": 204, "height": 94,            window units
//     "x": 10, "y": 10,                      optional; without them the system places it
//     "maximized": true,                     optional; opens filling the screen
//     "font": { "family": "Verdana", "points": 8, "bold": false, "color": 16711680 },
//     "statusZones": [-1, 90, 52],
//     "controls": [ { "number": 1, "type": "string" | "entry" | "button" | "panel" | "line" | "list",
//                     "x": 0, "y": 0, "width": 10, "height": 10, "text": "...",
//                     "font": {...}, "default": true, "cancel": true, "password": true,
//                     "icon": "...", "flat": true, "tooltip": "...", "hidden": true,
//                     "shortcut": "Ctrl+Return",        buttons: keys that press it
//                     "reportsEdits": true, "steers": 2 entries: each edit is an event;
//                                                       the list its arrow keys move
//                     "clickOpens": true                lists: one click opens a row } ] }
// Controls of a definition are visible unless "hidden" says otherwise. Icons
// and the wallpaper are the program's own resources (read as "~name").
#pragma once

#include "platform/runtime/window.h"

#include <memory>
#include <string>

namespace korv {

struct DefinitionResult {
  std::unique_ptr<Window> window;  // null when the definition could not be read
  std::string error;               // why not, naming the file
};

// Reads resources/windows/<name>.json from the resource folder (ResourceFolder()).
DefinitionResult LoadWindowDefinition(const std::string& name);
// Makes a window from a definition's JSON text.
DefinitionResult WindowFromDefinition(const std::string& json, const std::string& source = "definition");

}  // namespace korv

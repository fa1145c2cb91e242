#include "tools/admin_arguments.h"

#include "platform/core/text.h"

namespace korvadmin {
namespace {

// The value of `key=value` or `/key=value` when `argument` has that key
// (without case); nullopt otherwise.
std::optional<std::string> SettingValue(std::string_view argument, std::string_view key) {
  if (argument.starts_with('/')) {
    argument.remove_prefix(1);
  }
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos || korv::AsciiLower(argument.substr(0, equals)) != key) {
    return std::nullopt;
  }
  return std::string(argument.substr(equals + 1));
}

}  // namespace

AdminArguments ParseArguments(const std::vector<std::string>& arguments) {
  AdminArguments parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      parsed.help = true;
    } else if (argument == "--version") {
      parsed.version = true;
    } else if (argument == "--demo") {
      parsed.demo = true;
    } else if (argument == "--json") {
      parsed.json = true;
    } else if (argument == "--dry-run") {
      parsed.dryRun = true;
    } else if (argument == "--name" || argument == "--system" || argument == "--language") {
      if (i + 1 >= arguments.size()) {
        parsed.error = argument + (argument == "--system" ? " needs a number" : " needs a text");
        return parsed;
      }
      (argument == "--name" ? parsed.name : argument == "--system" ? parsed.system : parsed.language) = arguments[++i];
    } else if (argument.starts_with("--name=")) {
      parsed.name = argument.substr(7);
    } else if (argument.starts_with("--system=")) {
      parsed.system = argument.substr(9);
    } else if (argument.starts_with("--language=")) {
      parsed.language = argument.substr(11);
    } else if (auto home = SettingValue(argument, "home")) {
      parsed.home = std::move(home);
    } else if (auto modules = SettingValue(argument, "modules")) {
      parsed.modules = std::move(modules);
    } else if (auto seed = SettingValue(argument, "demo")) {
      parsed.demoSeed = std::move(seed);
    } else if (argument.starts_with("--")) {
      parsed.error = "unknown switch " + argument;
      return parsed;
    } else {
      parsed.words.push_back(argument);
    }
  }
  return parsed;
}

}  // namespace korvadmin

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

// The field of a switch that takes a value (--name TEXT or --name=TEXT).
std::optional<std::string>* ValueSwitch(const std::string& argument, AdminArguments& parsed) {
  const std::string key = argument.substr(0, argument.find('='));
  if (key == "--name") return &parsed.name;
  if (key == "--postgres") return &parsed.postgres;
  if (key == "--to-postgres") return &parsed.toPostgres;
  if (key == "--to-sqlite") return &parsed.toSqlite;
  if (key == "--system") return &parsed.system;
  if (key == "--language") return &parsed.language;
  return nullptr;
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
    } else if (auto* target = ValueSwitch(argument, parsed)) {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        *target = argument.substr(equals + 1);
      } else if (i + 1 >= arguments.size()) {
        parsed.error = argument + " needs a value";
        return parsed;
      } else {
        *target = arguments[++i];
      }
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

#include "tools/admin_arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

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

struct ValueSwitch {
  const char* name;
  std::optional<std::string> AdminArguments::*field;
};
constexpr ValueSwitch kValueSwitches[] = {
    {"name", &AdminArguments::name},
    {"postgres", &AdminArguments::postgres},
    {"to-postgres", &AdminArguments::toPostgres},
    {"to-sqlite", &AdminArguments::toSqlite},
    {"system", &AdminArguments::system},
    {"language", &AdminArguments::language},
};

struct FlagSwitch {
  const char* name;
  bool AdminArguments::*field;
};
constexpr FlagSwitch kFlagSwitches[] = {
    {"demo", &AdminArguments::demo},
    {"json", &AdminArguments::json},
    {"dry-run", &AdminArguments::dryRun},
    {"version", &AdminArguments::version},
};

bool IsValueSwitch(std::string_view name) {
  for (const ValueSwitch& option : kValueSwitches) {
    if (name == option.name) return true;
  }
  return false;
}

// What went wrong with a line the parser refused, in korvadmin's words: the
// switch as it was written.
std::string ParseError(const QCommandLineParser& parser, const std::vector<std::string>& arguments) {
  if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
    const std::string name = unknown.front().toLatin1().toStdString();
    return "unknown switch " + std::string(name.size() == 1 ? "-" : "--") + name;
  }
  // A switch that takes a value can only miss it at the end of the line: the
  // parser takes the next argument, whatever it is.
  if (!arguments.empty() && arguments.back().starts_with("--") && IsValueSwitch(arguments.back().substr(2))) {
    return arguments.back() + " needs a value";
  }
  // Else a switch without a value was given one (--json=1).
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos &&
        !IsValueSwitch(std::string_view(argument).substr(2, equals - 2))) {
      return "unknown switch " + argument;
    }
  }
  return parser.errorText().toStdString();
}

}  // namespace

AdminArguments ParseArguments(const std::vector<std::string>& arguments) {
  AdminArguments parsed;
  QCommandLineParser parser;
  // Switches may stand anywhere on the line, after the command words too.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  parser.addOption(help);
  for (const FlagSwitch& option : kFlagSwitches) parser.addOption(QCommandLineOption(option.name));
  for (const ValueSwitch& option : kValueSwitches) {
    parser.addOption(QCommandLineOption(option.name, QString(), QStringLiteral("value")));
  }

  // Each byte as one Latin-1 character, so a path that is no valid UTF-8
  // comes back from the parser byte for byte.
  QStringList line{QStringLiteral("korvadmin")};
  for (const std::string& argument : arguments) line.append(QString::fromLatin1(argument));
  if (!parser.parse(line)) {
    parsed.error = ParseError(parser, arguments);
    return parsed;
  }

  parsed.help = parser.isSet(help);
  for (const FlagSwitch& option : kFlagSwitches) parsed.*option.field = parser.isSet(option.name);
  for (const ValueSwitch& option : kValueSwitches) {
    if (parser.isSet(option.name)) parsed.*option.field = parser.value(option.name).toLatin1().toStdString();
  }
  // The rest are the command words and the launcher's key=value settings,
  // which are no switches to the parser.
  for (const QString& positional : parser.positionalArguments()) {
    std::string argument = positional.toLatin1().toStdString();
    if (argument == "/?") {
      parsed.help = true;
    } else if (auto home = SettingValue(argument, "home")) {
      parsed.home = std::move(home);
    } else if (auto modules = SettingValue(argument, "modules")) {
      parsed.modules = std::move(modules);
    } else if (auto seed = SettingValue(argument, "demo")) {
      parsed.demoSeed = std::move(seed);
    } else {
      parsed.words.push_back(std::move(argument));
    }
  }
  return parsed;
}

}  // namespace korvadmin

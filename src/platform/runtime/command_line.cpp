/*
 * Turns argv into UTF-8 strings and answers lookups by scanning them in order, so the first match
 * wins. Lookups share KeyOf to split an argument and SameName to compare keys, while SetProcess
 * publishes one instance that Process hands out to any thread. HideArgumentValues works on the raw
 * argv instead, so it has to run after the values have been copied into a CommandLine.
 */
#include "platform/runtime/command_line.h"

#include <QString>

#include <atomic>
#include <utility>

namespace korv {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) ==
         0;
}

std::string_view WithoutSlash(std::string_view name) {
  if (!name.empty() && name.front() == '/') {
    name.remove_prefix(1);
  }
  return name;
}

// The key of `key=value` or `/key=value`, or nullopt for any other argument.
std::optional<std::string_view> KeyOf(std::string_view argument) {
  // The result is a view into the argument's own characters; WithValue and HideArgumentValues rely
  // on this to work out where the value starts.
  const std::string_view text = WithoutSlash(argument);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return text.substr(0, equals);
}

std::string FromSystemEncoding(const char* text) {
  return text ? QString::fromLocal8Bit(text).toStdString() : std::string();
}

// Set once and never freed: the command line lives as long as the process.
std::atomic<const CommandLine*> g_process{nullptr};

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
  if (argc > 0 && argv) {
    program_ = FromSystemEncoding(argv[0]);
    for (int i = 1; i < argc; ++i) {
      arguments_.push_back(FromSystemEncoding(argv[i]));
    }
  }
}

CommandLine::CommandLine(std::string program, std::vector<std::string> arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {}

std::optional<std::string> CommandLine::Find(std::string_view key) const {
  key = WithoutSlash(key);
  // Without this check an empty key would match an argument such as "=x" or "/=x".
  if (key.empty()) {
    return std::nullopt;
  }
  for (const std::string& argument : arguments_) {
    const std::optional<std::string_view> found = KeyOf(argument);
    if (found && SameName(*found, key)) {
      // Only the first '=' separates, so "/path=a=b" yields "a=b" for path.
      return std::string(WithoutSlash(argument).substr(found->size() + 1));
    }
  }
  return std::nullopt;
}

CommandLine CommandLine::WithValue(std::string_view key, std::string_view value) const {
  CommandLine changed = *this;
  key = WithoutSlash(key);
  for (std::string& argument : changed.arguments_) {
    const std::optional<std::string_view> found = KeyOf(argument);
    if (found && SameName(*found, key)) {
      // In "/user=Ann" the key starts at offset 1 and is 4 long, so the value starts at 6; the
      // slash and the key's spelling are kept.
      const std::size_t valueStart =
          static_cast<std::size_t>(found->data() - argument.data()) + found->size() + 1;
      argument.replace(valueStart, std::string::npos, value);
      return changed;
    }
  }
  changed.arguments_.push_back(std::string(key) + "=" + std::string(value));
  return changed;
}

int HideArgumentValues(int argc, char** argv, std::string_view key) {
  key = WithoutSlash(key);
  int hidden = 0;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string_view argument(argv[i]);
    const std::optional<std::string_view> found = KeyOf(argument);
    if (!found || !SameName(*found, key)) continue;
    char* value = argv[i] + (found->data() - argument.data()) + found->size() + 1;
    // Overwriting stops at the terminating NUL, so the argument keeps its length. An argument with
    // an empty value still counts as hidden.
    for (; *value != '\0'; ++value) *value = 'x';
    ++hidden;
  }
  return hidden;
}

std::string CommandLine::Value(std::string_view key) const { return Find(key).value_or(std::string()); }

bool CommandLine::Has(std::string_view name) const {
  name = WithoutSlash(name);
  if (name.empty()) {
    return false;
  }
  for (const std::string& argument : arguments_) {
    // The slash is required here, unlike in Find: "/debug=1" makes debug present, "debug=1" does
    // not.
    if (argument.empty() || argument.front() != '/') {
      continue;
    }
    const std::string_view text = std::string_view(argument).substr(1);
    if (SameName(text.substr(0, text.find('=')), name)) {
      return true;
    }
  }
  return false;
}

const CommandLine& CommandLine::Process() {
  static const CommandLine empty;
  // Acquire pairs with the release in SetProcess, so a thread that sees the pointer also sees the
  // finished object. A reference taken before that stays on the empty command line.
  const CommandLine* process = g_process.load(std::memory_order_acquire);
  return process ? *process : empty;
}

bool CommandLine::SetProcess(CommandLine commandLine) {
  const CommandLine* fresh = new CommandLine(std::move(commandLine));
  const CommandLine* expected = nullptr;
  // The exchange succeeds only while the pointer is still null, so of several callers one wins and
  // the others delete their own copy.
  if (!g_process.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
    delete fresh;
    return false;
  }
  return true;
}

StandardOptions::StandardOptions(std::string helpText, std::string versionText)
    : helpText_(std::move(helpText)), versionText_(std::move(versionText)) {}

StandardOptions::Option StandardOptions::Find(const CommandLine& commandLine) {
  for (const std::string& argument : commandLine.Arguments()) {
    // These are compared exactly, case included, unlike key names: "--HELP" is not recognised.
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      return Option::Help;
    }
    if (argument == "--version") {
      return Option::Version;
    }
  }
  return Option::None;
}

std::optional<int> StandardOptions::Handle(const CommandLine& commandLine, std::ostream& out) const {
  const auto print = [&out](const std::string& text) {
    out << text;
    // An empty text still prints one line break; back() is not called on it.
    if (text.empty() || text.back() != '\n') {
      out << '\n';
    }
    out.flush();
    return 0;
  };
  switch (Find(commandLine)) {
    case Option::Help:
      return print(helpText_);
    case Option::Version:
      return print(versionText_);
    case Option::None:
      break;
  }
  return std::nullopt;
}

}  // namespace korv

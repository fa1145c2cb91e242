/*
 * Builds the text of --help, and the shorter help of a single command, from tables of tagged text
 * pieces. Each piece names the commands it belongs to; Shows decides by that tag, Part joins the
 * chosen pieces of one table under a heading, and Text puts the parts in order. HelpText and
 * CommandHelpText are the two ways in, and both use Text, so a wording is kept in one place. An
 * empty command stands for the full text throughout.
 */
#include "tools/help_text.h"

#include <string>

namespace korvadmin {
namespace {

// One piece of the help text, and the commands whose own help shows it: a
// list of command words, "*" for every command, "" for the full text only.
struct Piece {
  // The words are separated by single blanks and compared whole. Both views point at string
  // literals, which last as long as the program.
  std::string_view commands;
  std::string_view text;
};

// Only the full text begins with the title; the help of one command starts with its usage lines.
constexpr std::string_view kTitle = "korvadmin - create and look after a Korvalin installation\n";

// Pieces are printed in table order. The forms of `user` are separate pieces with the same tag, so
// the help of `user` lists all of them.
constexpr Piece kUsage[] = {
    {"init", "  korvadmin init [DIR] [--postgres SERVER] [--demo] [demo=SEED]\n"},
    {"migrate", "  korvadmin [home=DIR] migrate [DIR] --to-postgres SERVER | --to-sqlite FILE\n"},
    {"user", "  korvadmin [home=DIR] user add ID [--name TEXT]\n"},
    {"user", "  korvadmin [home=DIR] user passwd ID\n"},
    {"user", "  korvadmin [home=DIR] user remove ID\n"},
    {"user", "  korvadmin [home=DIR] user list\n"},
    {"check", "  korvadmin [home=DIR] [modules=DIR] check [--system N] [--json]\n"},
    {"menu", "  korvadmin [home=DIR] menu show USER [--system N] [--language FILE]\n"},
    {"export", "  korvadmin [home=DIR] export [--json] TARGET\n"},
    {"import", "  korvadmin [home=DIR] import [--dry-run] [--system N] SOURCE\n"},
    {"", "  korvadmin --help | --version\n"},
};

// Each raw string begins directly behind its opening bracket and ends with a line break, so pieces
// can be joined with nothing in between. Descriptions start after 17 characters in this table and
// the next two; continuation lines need the same indent to stay aligned.
constexpr Piece kCommands[] = {
    {"init",
     R"(  init DIR       Make a new installation in DIR (created when missing):
                 korvalin.ini, the database korvalin.db with its tables, and
                 the data folder with data/system (menu settings and language
                 files) and data/users (each user's own settings). A folder
                 that already holds korvalin.ini, korvalin.db or data is
                 refused and left unchanged. Without DIR, home=DIR or
                 KORVALIN_HOME names the folder, else it is your own
                 installation folder (see below).
                 With --postgres SERVER the tables are made on a PostgreSQL
                 server instead, and korvalin.ini names it. SERVER is a
                 pg_service.conf entry or a libpq connection string
                 ("host=db.office dbname=korvalin user=desk"), never with a
                 password: that goes in ~/.pgpass. A server database that
                 holds the tables already is refused.
)"},
    {"migrate",
     R"(  migrate DIR    Copy the installation's database to a new one, check each
                 table's row count and content hash on both, and only then
                 make korvalin.ini name the new one: --to-postgres SERVER,
                 or --to-sqlite FILE (a file that does not exist yet).
)"},
    {"user",
     R"(  user add ID    Add a user who may log in, and the user's settings files.
                 Asks for the password.
)"},
    {"user", "  user passwd ID Give a user a new password. Asks for it.\n"},
    {"user",
     R"(  user remove ID Remove a user: the log-in, the user's toolbar, shortcut and
                 external-program definitions and the settings files.
)"},
    {"user", "  user list      List the users: id, enabled or disabled, name.\n"},
    {"check",
     R"(  check          List every menu, toolbar, shortcut and external-program
                 definition the launcher will not show or cannot run, each
                 once, with the reason: hidden, masked out for the system,
                 a duplicate item number, a parent chain that never reaches
                 a top-level menu or loops, switched off (or below a menu
                 that is), a type that makes nothing at its level, a module
                 the launcher does not know or cannot load, a toolbar slot,
                 shortcut or desktop entry's startup= value naming no
                 function, an external program that is not there, a switch
                 row or language file entry for an item that does not
                 exist. The launcher's own menu loader and builder decide;
                 nothing is started. Exit status 0 when there is nothing to
                 report, 1 when something is reported, 2 when the check
                 could not be made.
)"},
    {"menu",
     R"(  menu show USER The menu bar USER will see, as an indented tree: each
                 entry's text, accelerator letter, item number, and the
                 module and procedure an item runs.
)"},
    {"export",
     R"(  export TARGET  Write the menu definitions, menu switches, menu settings
                 and language files, and every user's toolbar, shortcut and
                 external-program definitions: as CSV files in the folder
                 TARGET (new or empty), in the layout of the demo seed, or
                 with --json (or a TARGET ending in .json) as one JSON file,
                 "-" for standard output.
)"},
    {"import",
     R"(  import SOURCE  Replace those definitions by the ones of SOURCE, a folder
                 of CSV files or a JSON file as export writes them. All of
                 it is read and checked first; a mistake, or definitions
                 that would break the menu (a loop of parents, a parent that
                 is not defined, a duplicate item number, an item that runs
                 nothing), is refused with its file, line and reason, and
                 nothing changes. The database is changed in one
                 transaction; what check reports otherwise is shown as notes.
)"},
};

// A switch shared by several commands is written once and tagged with each of them. "  --language
// FILE" fills the 17 characters of the left column completely, which is why its description begins
// on the next line.
constexpr Piece kSwitches[] = {
    {"init",
     R"(  --demo         With init: fill the installation with the demo (companies
                 DEMO01 and NORD02; users DEMO, ADMIN and HANS, whose
                 passwords are demo, admin and hans).
)"},
    {"user", "  --name TEXT    With user add: the user's full name (also --name=TEXT).\n"},
    {"check menu import",
     R"(  --system N     With check, menu show and import: the system position
                 whose menus count, 1 to 40; 7, the launcher's, when not
                 given.
)"},
    {"check export",
     R"(  --json         With check: JSON for scripts instead of the table. With
                 export: one JSON file instead of CSV files.
)"},
    {"menu",
     R"(  --language FILE
                 With menu show: translate the menus through the menu
                 language file FILE instead of the user's own choice.
)"},
    {"import", "  --dry-run      With import: show what would change, change nothing.\n"},
    {"*", "  --help, -h     Show this text.\n"},
    {"", "  --version      Show the version.\n"},
};

// The tag of home=DIR spells out the commands, so a new command that takes the setting has to be
// added to it.
constexpr Piece kSettings[] = {
    {"init migrate user check menu export import",
     R"(  home=DIR       The installation folder for the user commands (also
                 /home=DIR). Without it the environment variable
                 KORVALIN_HOME names the folder, else your own installation
                 folder: $XDG_DATA_HOME/korvalin, or ~/.local/share/korvalin.
                 korvapp looks there too, so "korvadmin init --demo" is all
                 it takes to try the launcher from an installed package.
)"},
    {"init",
     R"(  demo=SEED      With init --demo: take the seed from the folder SEED
                 instead of the demo that comes with korvadmin.
)"},
    {"check",
     R"(  modules=DIR    With check: try the module libraries of the folder DIR
                 instead of the launcher's own modules folder.
)"},
};

// Each note brings its own heading and is set off by a blank line in Text, not gathered under a
// common heading by Part. The exit statuses have an empty tag, so they appear in the full text
// only.
constexpr Piece kNotes[] = {
    {"user",
     R"(Passwords:
  A password is never given on the command line. At a terminal korvadmin
  asks for it twice without showing it; otherwise it reads one line from
  standard input (echo secret | korvadmin user passwd DEMO). At most 128
  bytes (UTF-8); trailing blanks are not part of it. Only a salted hash is
  stored.
)"},
    {"user",
     R"(User ids:
  1 to 15 letters, digits, '_', '-' or '.', starting with a letter or digit;
  letter case matters.
)"},
    {"",
     R"(Exit status:
  0  done
  1  failed: a file, the database or password hashing
  2  usage: unknown command or switch, wrong arguments, invalid user id
  3  installation: init found one already (or the server's database holds
     the tables); the user commands found none; migrate's target exists
  4  user: add found the user already; passwd or remove found no such user
  5  password: empty, too long, the two entries differ, or none was read
  6  import: the file has a mistake or would break the menu; nothing changed
  check: 0 nothing to report, 1 something reported, 2 could not check
)"},
};

// The words CommandHelpText accepts. A new command needs its word here as well as tagged pieces
// above: without the word its help is not found, and without pieces it would show little more than
// the --help switch.
constexpr std::string_view kCommandWords[] = {"init", "migrate", "user", "check", "menu", "export", "import"};

// Whether `piece` goes into the help of `command`; every piece goes into the
// full text (an empty command).
bool Shows(const Piece& piece, std::string_view command) {
  // With an empty command each piece is shown, including those with an empty tag. For a named
  // command an empty tag never reaches the loop's comparison and the result is false.
  if (command.empty() || piece.commands == "*") return true;
  std::string_view rest = piece.commands;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    // For "menu" in "check menu import", the first round compares "check" and leaves "menu
    // import"; the second compares "menu" and matches. At the last word find gives npos, and
    // substr then takes all that remains.
    if (rest.substr(0, blank) == command) return true;
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return false;
}

// The pieces of `pieces` that `command` shows, under `heading` (none when
// the heading is empty); nothing when it shows none.
template <std::size_t N>
std::string Part(std::string_view heading, const Piece (&pieces)[N], std::string_view command) {
  // The array is taken by reference, so N follows from the table and pieces can be added without a
  // count to maintain.
  std::string part;
  for (const Piece& piece : pieces) {
    if (Shows(piece, command)) part += piece.text;
  }
  // Returning here keeps a heading from being printed with nothing below it.
  if (part.empty()) return part;
  return "\n" + (heading.empty() ? std::string() : std::string(heading) + ":\n") + part;
}

// The help of `command`, or the full text for an empty one.
std::string Text(std::string_view command) {
  std::string text = command.empty() ? std::string(kTitle) : std::string();
  text += Part("Usage", kUsage, command);
  // In the help of one command the description follows the usage lines after just a blank line; a
  // heading "Commands" is used only where all of them are listed.
  text += Part(command.empty() ? "Commands" : "", kCommands, command);
  text += Part("Switches", kSwitches, command);
  text += Part("Settings", kSettings, command);
  for (const Piece& note : kNotes) {
    if (Shows(note, command)) text += "\n" + std::string(note.text);
  }
  if (!command.empty()) {
    // Added before the erase below, so there is a character to remove even if no table had a piece
    // for the command. The full text keeps its first character, which belongs to the title.
    text += "\nkorvadmin --help shows every command and the exit statuses.\n";
    text.erase(0, 1);  // the blank line before the first part
  }
  return text;
}

}  // namespace

std::string HelpText() { return Text({}); }

// Gives no text for a word that is not in the table, which leaves the answer to the caller. An
// empty word is not in the table either, so it yields nullopt and not the full text; "user add"
// fails too, as only "user" is listed.
std::optional<std::string> CommandHelpText(std::string_view command) {
  for (std::string_view word : kCommandWords) {
    if (word == command) return Text(command);
  }
  return std::nullopt;
}

}  // namespace korvadmin

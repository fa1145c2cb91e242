#include "tools/help_text.h"

namespace korvadmin {

std::string_view HelpText() {
  return R"(korvadmin - create and look after a Korvalin installation

Usage:
  korvadmin init [DIR] [--postgres SERVER] [--demo] [demo=SEED]
  korvadmin [home=DIR] migrate [DIR] --to-postgres SERVER | --to-sqlite FILE
  korvadmin [home=DIR] user add ID [--name TEXT]
  korvadmin [home=DIR] user passwd ID
  korvadmin [home=DIR] user remove ID
  korvadmin [home=DIR] user list
  korvadmin [home=DIR] [modules=DIR] check [--system N] [--json]
  korvadmin [home=DIR] menu show USER [--system N] [--language FILE]
  korvadmin [home=DIR] export [--json] TARGET
  korvadmin [home=DIR] import [--dry-run] [--system N] SOURCE
  korvadmin --help | --version

Commands:
  init DIR       Make a new installation in DIR (created when missing):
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
  migrate DIR    Copy the installation's database to a new one, check each
                 table's row count and content hash on both, and only then
                 make korvalin.ini name the new one: --to-postgres SERVER,
                 or --to-sqlite FILE (a file that does not exist yet).
  user add ID    Add a user who may log in, and the user's settings files.
                 Asks for the password.
  user passwd ID Give a user a new password. Asks for it.
  user remove ID Remove a user: the log-in, the user's toolbar, shortcut and
                 external-program definitions and the settings files.
  user list      List the users: id, enabled or disabled, name.
  check          List every menu, toolbar, shortcut and external-program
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
  menu show USER The menu bar USER will see, as an indented tree: each
                 entry's text, accelerator letter, item number, and the
                 module and procedure an item runs.
  export TARGET  Write the menu definitions, menu switches, menu settings
                 and language files, and every user's toolbar, shortcut and
                 external-program definitions: as CSV files in the folder
                 TARGET (new or empty), in the layout of the demo seed, or
                 with --json (or a TARGET ending in .json) as one JSON file,
                 "-" for standard output.
  import SOURCE  Replace those definitions by the ones of SOURCE, a folder
                 of CSV files or a JSON file as export writes them. All of
                 it is read and checked first; a mistake, or definitions
                 that would break the menu (a loop of parents, a parent that
                 is not defined, a duplicate item number, an item that runs
                 nothing), is refused with its file, line and reason, and
                 nothing changes. The database is changed in one
                 transaction; what check reports otherwise is shown as notes.

Switches:
  --demo         With init: fill the installation with the demo (companies
                 DEMO01 and NORD02; users DEMO, ADMIN and HANS, whose
                 passwords are demo, admin and hans).
  --name TEXT    With user add: the user's full name (also --name=TEXT).
  --system N     With check, menu show and import: the system position
                 whose menus count, 1 to 40; 7, the launcher's, when not
                 given.
  --json         With check: JSON for scripts instead of the table. With
                 export: one JSON file instead of CSV files.
  --language FILE
                 With menu show: translate the menus through the menu
                 language file FILE instead of the user's own choice.
  --dry-run      With import: show what would change, change nothing.
  --help, -h     Show this text.
  --version      Show the version.

Settings:
  home=DIR       The installation folder for the user commands (also
                 /home=DIR). Without it the environment variable
                 KORVALIN_HOME names the folder, else your own installation
                 folder: $XDG_DATA_HOME/korvalin, or ~/.local/share/korvalin.
                 korvapp looks there too, so "korvadmin init --demo" is all
                 it takes to try the launcher from an installed package.
  demo=SEED      With init --demo: take the seed from the folder SEED
                 instead of the demo that comes with korvadmin.
  modules=DIR    With check: try the module libraries of the folder DIR
                 instead of the launcher's own modules folder.

Passwords:
  A password is never given on the command line. At a terminal korvadmin
  asks for it twice without showing it; otherwise it reads one line from
  standard input (echo secret | korvadmin user passwd DEMO). At most 128
  bytes (UTF-8); trailing blanks are not part of it. Only a salted hash is
  stored.

User ids:
  1 to 15 letters, digits, '_', '-' or '.', starting with a letter or digit;
  letter case matters.

Exit status:
  0  done
  1  failed: a file, the database or password hashing
  2  usage: unknown command or switch, wrong arguments, invalid user id
  3  installation: init found one already (or the server's database holds
     the tables); the user commands found none; migrate's target exists
  4  user: add found the user already; passwd or remove found no such user
  5  password: empty, too long, the two entries differ, or none was read
  6  import: the file has a mistake or would break the menu; nothing changed
  check: 0 nothing to report, 1 something reported, 2 could not check
)";
}

}  // namespace korvadmin

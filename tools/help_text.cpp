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

Switches:
  --demo         With init: fill the installation with the demo (companies
                 DEMO01 and NORD02; users DEMO, ADMIN and HANS, whose
                 passwords are demo, admin and hans).
  --name TEXT    With user add: the user's full name (also --name=TEXT).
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

Passwords:
  A password is never given on the command line. At a terminal korvadmin
  asks for it twice without showing it; otherwise it reads one line from
  standard input (echo secret | korvadmin user passwd DEMO). At most 30
  characters; trailing blanks are not part of it. Only a salted hash is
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
)";
}

}  // namespace korvadmin

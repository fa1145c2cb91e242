<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CustomizeToolbar</name>
    <message>
        <source>Not on this menu (%1)</source>
        <translation>Nicht in diesem Menü (%1)</translation>
    </message>
    <message>
        <source>not shown: no toolbar function</source>
        <translation>nicht angezeigt: keine Funktion für die Symbolleiste</translation>
    </message>
    <message>
        <source>You have the default toolbar.</source>
        <translation>Sie haben die Standardsymbolleiste.</translation>
    </message>
    <message>
        <source>My Toolbar could not be saved; it is as it was.</source>
        <translation>„Meine Symbolleiste“ konnte nicht gespeichert werden; sie bleibt, wie sie war.</translation>
    </message>
    <message>
        <source>My Toolbar is empty, so the default toolbar is shown.</source>
        <translation>„Meine Symbolleiste“ ist leer, daher wird die Standardsymbolleiste angezeigt.</translation>
    </message>
    <message>
        <source>“%1” was taken off.</source>
        <translation>„%1“ wurde entfernt.</translation>
    </message>
    <message>
        <source>Moved.</source>
        <translation>Verschoben.</translation>
    </message>
    <message>
        <source>The default toolbar is back.</source>
        <translation>Die Standardsymbolleiste ist wiederhergestellt.</translation>
    </message>
</context>
<context>
    <name>Desktop</name>
    <message>
        <source>start a calculator</source>
        <translation>einen Taschenrechner starten</translation>
    </message>
    <message>
        <source>none is installed (install one, or name it as Calculator= under [Programs] in korvalin.ini)</source>
        <translation>es ist keiner installiert (installieren Sie einen, oder nennen Sie ihn als Calculator= unter [Programs] in korvalin.ini)</translation>
    </message>
    <message>
        <source>start the calculator &quot;%1&quot;</source>
        <translation>den Taschenrechner „%1“ starten</translation>
    </message>
    <message>
        <source>it could not be started</source>
        <translation>er konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>es existiert nicht</translation>
    </message>
    <message>
        <source>no program on this computer is set up to open it</source>
        <translation>kein Programm auf diesem Rechner ist dafür eingerichtet</translation>
    </message>
    <message>
        <source>the program that opens it reported a failure</source>
        <translation>das Programm, das es öffnet, meldete einen Fehler</translation>
    </message>
    <message>
        <source>open &quot;%1&quot;</source>
        <translation>„%1“ öffnen</translation>
    </message>
    <message>
        <source>xdg-open, which opens things for the desktop, is not installed</source>
        <translation>xdg-open, das für den Desktop Dinge öffnet, ist nicht installiert</translation>
    </message>
</context>
<context>
    <name>ErrorClass</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Error in %1</source>
        <translation>Fehler in %1</translation>
    </message>
</context>
<context>
    <name>FunctionFinder</name>
    <message>
        <source>&amp;Find Function…</source>
        <translation>&amp;Funktion suchen…</translation>
    </message>
    <message>
        <source>C&amp;ustomize Toolbar…</source>
        <translation>Symbolleiste an&amp;passen…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
</context>
<context>
    <name>FunctionPalette</name>
    <message>
        <source>No function matches.</source>
        <translation>Keine Funktion gefunden.</translation>
    </message>
    <message>
        <source>1 function</source>
        <translation>1 Funktion</translation>
    </message>
    <message>
        <source>%1 functions</source>
        <translation>%1 Funktionen</translation>
    </message>
    <message>
        <source>%1 of %2 functions</source>
        <translation>%1 von %2 Funktionen</translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <source>The user id %1 is not known, or the user is switched off.</source>
        <translation>Die Benutzerkennung %1 ist unbekannt, oder der Benutzer ist gesperrt.</translation>
    </message>
    <message>
        <source>The password is not correct. Please try again.</source>
        <translation>Das Passwort ist nicht richtig. Bitte versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>There is no company with the code %1.</source>
        <translation>Es gibt keine Firma mit dem Code %1.</translation>
    </message>
    <message>
        <source>The log-in could not be checked (%1). Please try again, or ask your administrator.</source>
        <translation>Die Anmeldung konnte nicht geprüft werden (%1). Bitte versuchen Sie es noch einmal, oder fragen Sie Ihren Administrator.</translation>
    </message>
    <message>
        <source>The password is longer than %1 bytes, the most a log-in takes. It is refused, not cut.</source>
        <translation>Das Passwort ist länger als %1 Byte, das Höchste, was eine Anmeldung annimmt. Es wird abgelehnt, nicht gekürzt.</translation>
    </message>
    <message>
        <source>%1. Please try again, or ask your administrator.</source>
        <translation>%1. Bitte versuchen Sie es noch einmal, oder fragen Sie Ihren Administrator.</translation>
    </message>
</context>
<context>
    <name>MenuLoader</name>
    <message>
        <source>Not every menu entry could be read from the database. </source>
        <translation>Nicht alle Menüeinträge konnten aus der Datenbank gelesen werden. </translation>
    </message>
</context>
<context>
    <name>ModuleLoader</name>
    <message>
        <source>The module %1 could not be loaded from %2: %3. Its functions are not available; the rest of the application works as usual.</source>
        <translation>Das Modul %1 konnte nicht aus %2 geladen werden: %3. Seine Funktionen stehen nicht zur Verfügung; der Rest der Anwendung arbeitet wie gewohnt.</translation>
    </message>
    <message>
        <source>the file is not there</source>
        <translation>die Datei ist nicht vorhanden</translation>
    </message>
    <message>
        <source>it is not a file</source>
        <translation>es ist keine Datei</translation>
    </message>
    <message>
        <source>it is not a library that can be loaded</source>
        <translation>es ist keine ladbare Bibliothek</translation>
    </message>
    <message>
        <source>it is not a library that can be loaded (%1)</source>
        <translation>es ist keine ladbare Bibliothek (%1)</translation>
    </message>
    <message>
        <source>it does not export %1</source>
        <translation>es exportiert %1 nicht</translation>
    </message>
    <message>
        <source>it was built for module interface version %1, this launcher needs version %2</source>
        <translation>es wurde für die Modulschnittstelle Version %1 gebaut, dieser Launcher braucht Version %2</translation>
    </message>
    <message>
        <source>The module %1 failed in %2: %3</source>
        <translation>Das Modul %1 ist in %2 gescheitert: %3</translation>
    </message>
</context>
<context>
    <name>MyToolbar</name>
    <message>
        <source>“%1” is on My Toolbar.</source>
        <translation>„%1“ ist jetzt in „Meine Symbolleiste“.</translation>
    </message>
    <message>
        <source>“%1” is on My Toolbar already.</source>
        <translation>„%1“ ist bereits in „Meine Symbolleiste“.</translation>
    </message>
    <message>
        <source>My Toolbar is full (60 functions); remove one first.</source>
        <translation>„Meine Symbolleiste“ ist voll (60 Funktionen); entfernen Sie zuerst eine.</translation>
    </message>
    <message>
        <source>“%1” cannot be put on a toolbar.</source>
        <translation>„%1“ kann nicht in eine Symbolleiste aufgenommen werden.</translation>
    </message>
    <message>
        <source>Nobody is logged in.</source>
        <translation>Es ist niemand angemeldet.</translation>
    </message>
    <message>
        <source>My Toolbar could not be saved; it is as it was.</source>
        <translation>„Meine Symbolleiste“ konnte nicht gespeichert werden; sie bleibt, wie sie war.</translation>
    </message>
</context>
<context>
    <name>PasswordRule</name>
    <message>
        <source>A password may not hold control characters.</source>
        <translation>Ein Passwort darf keine Steuerzeichen enthalten.</translation>
    </message>
    <message>
        <source>The new password is too short: it needs at least %1 characters.</source>
        <translation>Das neue Passwort ist zu kurz: es braucht mindestens %1 Zeichen.</translation>
    </message>
    <message>
        <source>The new password needs at least %1 of: lower-case letters, upper-case letters, digits, other characters.</source>
        <translation>Das neue Passwort braucht mindestens %1 von: Kleinbuchstaben, Großbuchstaben, Ziffern, anderen Zeichen.</translation>
    </message>
    <message>
        <source>The new password may not be the user id.</source>
        <translation>Das neue Passwort darf nicht die Benutzerkennung sein.</translation>
    </message>
    <message>
        <source>The new password must differ from the old one.</source>
        <translation>Das neue Passwort muss sich vom alten unterscheiden.</translation>
    </message>
    <message>
        <source>At least %1 characters.</source>
        <translation>Mindestens %1 Zeichen.</translation>
    </message>
    <message>
        <source>At least %1 characters, with at least %2 of: lower-case letters, upper-case letters, digits, other characters.</source>
        <translation>Mindestens %1 Zeichen, mit mindestens %2 von: Kleinbuchstaben, Großbuchstaben, Ziffern, anderen Zeichen.</translation>
    </message>
    <message>
        <source>The new password is too long: it may have at most %1 bytes.</source>
        <translation>Das neue Passwort ist zu lang: es darf höchstens %1 Byte haben.</translation>
    </message>
</context>
<context>
    <name>QDTX</name>
    <message>
        <source>Database: SQLite, file %1</source>
        <translation>Datenbank: SQLite, Datei %1</translation>
    </message>
    <message>
        <source>Database: PostgreSQL, service %1</source>
        <translation>Datenbank: PostgreSQL, Dienst %1</translation>
    </message>
    <message>
        <source>Database: PostgreSQL on %1</source>
        <translation>Datenbank: PostgreSQL auf %1</translation>
    </message>
    <message>
        <source>, database %1</source>
        <translation>, Datenbank %1</translation>
    </message>
    <message>
        <source>, as %1</source>
        <translation>, als %1</translation>
    </message>
    <message>
        <source>%1: interface version %2, part of the launcher</source>
        <translation>%1: Schnittstellenversion %2, Teil des Launchers</translation>
    </message>
    <message>
        <source>%1: interface version %2, %3</source>
        <translation>%1: Schnittstellenversion %2, %3</translation>
    </message>
    <message>
        <source>%1: not loaded, %2</source>
        <translation>%1: nicht geladen, %2</translation>
    </message>
    <message>
        <source>The launcher has not said which modules it loaded.</source>
        <translation>Der Launcher hat nicht mitgeteilt, welche Module er geladen hat.</translation>
    </message>
    <message>
        <source>Korvalin %1 (module interface version %2)</source>
        <translation>Korvalin %1 (Modulschnittstelle Version %2)</translation>
    </message>
    <message>
        <source>Installation folder: %1</source>
        <translation>Installationsordner: %1</translation>
    </message>
    <message>
        <source>Logged in: %1, company %2</source>
        <translation>Angemeldet: %1, Firma %2</translation>
    </message>
    <message>
        <source>Modules:</source>
        <translation>Module:</translation>
    </message>
    <message>
        <source>About Korvalin</source>
        <translation>Über Korvalin</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Changing the password of %1.</source>
        <translation>Das Passwort von %1 wird geändert.</translation>
    </message>
    <message>
        <source>Old password:</source>
        <translation>Altes Passwort:</translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>Neues Passwort:</translation>
    </message>
    <message>
        <source>New password again:</source>
        <translation>Neues Passwort wiederholen:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The two new passwords are not the same. Please type the new password twice.</source>
        <translation>Die beiden neuen Passwörter stimmen nicht überein. Bitte geben Sie das neue Passwort zweimal ein.</translation>
    </message>
    <message>
        <source>Your password has been changed. Use the new one from your next log-in on.</source>
        <translation>Ihr Passwort wurde geändert. Verwenden Sie ab der nächsten Anmeldung das neue.</translation>
    </message>
    <message>
        <source>The old password is not correct. Nothing was changed.</source>
        <translation>Das alte Passwort ist nicht richtig. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Your password was changed elsewhere while this window was open. Nothing was changed; type the current password as the old one.</source>
        <translation>Ihr Passwort wurde an anderer Stelle geändert, während dieses Fenster offen war. Es wurde nichts geändert; geben Sie das jetzt gültige Passwort als altes ein.</translation>
    </message>
    <message>
        <source>The password could not be changed (%1). Nothing was changed; please try again later.</source>
        <translation>Das Passwort konnte nicht geändert werden (%1). Es wurde nichts geändert; bitte versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <source>Nobody is logged in, so there is no password to change.</source>
        <translation>Niemand ist angemeldet, also gibt es kein Passwort zu ändern.</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>it is a named pipe, not a regular file</source>
        <translation>es handelt sich um eine benannte Pipe, nicht um eine normale Datei</translation>
    </message>
    <message>
        <source>it is a character device, not a regular file</source>
        <translation>es handelt sich um ein zeichenorientiertes Gerät, nicht um eine normale Datei</translation>
    </message>
    <message>
        <source>it is a block device, not a regular file</source>
        <translation>es handelt sich um ein blockorientiertes Gerät, nicht um eine normale Datei</translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation>es handelt sich um einen Socket, nicht um eine normale Datei</translation>
    </message>
    <message>
        <source>it is a folder, not a regular file</source>
        <translation>es handelt sich um einen Ordner, nicht um eine normale Datei</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es handelt sich nicht um eine normale Datei</translation>
    </message>
    <message>
        <source>Korvalin does not read %1: %2. What it holds is not used; put the file itself in its place.</source>
        <translation>Korvalin liest %1 nicht: %2. Was dort liegt, wird nicht verwendet; legen Sie die Datei selbst an diese Stelle.</translation>
    </message>
</context>
<context>
    <name>StandIn</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>%1 procedure %2</source>
        <translation>%1 Prozedur %2</translation>
    </message>
    <message>
        <source>Module: %1</source>
        <translation>Modul: %1</translation>
    </message>
    <message>
        <source>Procedure: %1</source>
        <translation>Prozedur: %1</translation>
    </message>
    <message>
        <source>First text: %1</source>
        <translation>Erster Text: %1</translation>
    </message>
    <message>
        <source>Second text: %1</source>
        <translation>Zweiter Text: %1</translation>
    </message>
    <message>
        <source>Called from thread %1</source>
        <translation>Aufgerufen von Thread %1</translation>
    </message>
</context>
<context>
    <name>korvapp</name>
    <message>
        <source>No Korvalin installation was found.

Name one with home=DIR or the environment variable KORVALIN_HOME, or make your own, filled with the demo data, with

    korvadmin init --demo

It goes to ~/.local/share/korvalin, where korvapp looks when no installation is named. (In a source tree, make run creates the demo installation in build/demo.)</source>
        <translation>Es wurde keine Korvalin-Installation gefunden.

Nennen Sie eine mit home=DIR oder der Umgebungsvariablen KORVALIN_HOME, oder legen Sie Ihre eigene mit den Demo-Daten an, mit

    korvadmin init --demo

Sie entsteht in ~/.local/share/korvalin, wo korvapp sucht, wenn keine Installation genannt ist. (In einem Quellbaum legt make run die Demo-Installation in build/demo an.)</translation>
    </message>
    <message>
        <source>korvapp: using the demo installation in %1</source>
        <translation>korvapp: verwende die Demo-Installation in %1</translation>
    </message>
    <message>
        <source>Usage: korvapp [key=value | /key=value | /switch] ...

Starts the Korvalin launcher: the log-in window, then the main window.
Keys are given as key=value or /key=value, in any letter case.

  home=DIR       the installation to work on (else $KORVALIN_HOME, else the
                 demo installation that `make run` creates in build/demo,
                 else your own: $XDG_DATA_HOME/korvalin or ~/.local/share/korvalin,
                 which `korvadmin init --demo` makes)
  id=USER        user id offered to the log-in window
  pw=PASSWORD    password offered to the log-in window (or checked by a job).
                 Warning: other users of the computer can see it in the
                 process list until korvapp has read it; prefer pw=- or
                 KORVALIN_PASSWORD. Overwritten with x&apos;s once read.
  pw=-           read the password as one line from standard input
                 (without echo at a terminal)
  KORVALIN_PASSWORD=PASSWORD  (environment variable) the password when pw=
                 is not given; read once and removed from the environment
                 A password has at most 128 bytes (UTF-8); a longer one is
                 refused, never cut. Trailing blanks are not part of it.
  db=COMPANY     company code offered to the first log-in window
  startup=N      open a function right after the log-in (a desktop shortcut&apos;s
                 switch): 1 qdtx 1, 2 qdtx 200, 3 qdtx 53, 10 qdtx 2, 20 qdtx 14,
                 21 qdtx3 30, 22 qdtx3 31, 23 qdtx3 3 (module and procedure);
                 any other value opens nothing

Command-line jobs for other programs (no log-in window; with a display no
message box waits for anybody: messages go to standard error):
  cmd=GENINV id=USER pw=PASSWORD db=COMPANY
                 checks the user, password and company, logs in and closes
                 down again; no window opens
  cmd=SENDMAIL id=USER pw=PASSWORD db=COMPANY maillist=LIST mailmsg=TEXT
                 logs in, opens the main window, hands the mail list and the
                 message to the mail module, and ends when the module closes
                 the window
  The command name may be in any letter case. Also carried to the modules,
  not read by the launcher: tp=, param1=, param2=, param3=, webparam=,
  email=, webaddr=. Values with blanks are one argument each (quote them
  in a shell). Give the password with pw=- or KORVALIN_PASSWORD rather
  than pw=PASSWORD, which others can see in the process list at the start.
  Exit status: 0 done, 2 no installation, 3 unknown command, 4 user or
  password refused, 5 company not on file, 6 log-in refused, 7 no display
  for an interactive log-in, 8 the database cannot be used, 9 the database
  server cannot be reached, 10 a module the job needs is not there. Every
  status but 0 is also said on standard error.

Networking trace (banner lines on standard error):
  /nettalklog /nettalklogerrors /neterrors /netall   write the banners
  /netnolog                                          write none, whatever else is given

  --help       this text
  --version    the program&apos;s version
</source>
        <translation>Aufruf: korvapp [Schlüssel=Wert | /Schlüssel=Wert | /Schalter] ...

Startet den Korvalin-Launcher: erst das Anmeldefenster, dann das Hauptfenster.
Schlüssel werden als key=value oder /key=value angegeben, in beliebiger
Groß- und Kleinschreibung.

  home=DIR       die Installation, mit der gearbeitet wird (sonst $KORVALIN_HOME,
                 sonst die Demo-Installation, die `make run` in build/demo anlegt,
                 sonst Ihre eigene: $XDG_DATA_HOME/korvalin oder ~/.local/share/korvalin,
                 die `korvadmin init --demo` anlegt)
  id=USER        die Benutzerkennung, die das Anmeldefenster vorschlägt
  pw=PASSWORD    das Passwort, das das Anmeldefenster vorschlägt (oder das ein
                 Auftrag prüft). Achtung: andere Benutzer des Rechners sehen es
                 in der Prozessliste, bis korvapp es gelesen hat; besser pw=-
                 oder KORVALIN_PASSWORD. Nach dem Lesen mit x überschrieben.
  pw=-           das Passwort als eine Zeile von der Standardeingabe lesen
                 (an einem Terminal ohne Echo)
  KORVALIN_PASSWORD=PASSWORD  (Umgebungsvariable) das Passwort, wenn pw= fehlt;
                 einmal gelesen und aus der Umgebung entfernt
                 Ein Passwort hat höchstens 128 Byte (UTF-8); ein längeres wird
                 abgelehnt, nie gekürzt. Leerzeichen am Ende gehören nicht dazu.
  db=COMPANY     der Firmencode, den das erste Anmeldefenster vorschlägt
  startup=N      öffnet gleich nach der Anmeldung eine Funktion (der Schalter einer
                 Desktop-Verknüpfung): 1 qdtx 1, 2 qdtx 200, 3 qdtx 53, 10 qdtx 2,
                 20 qdtx 14, 21 qdtx3 30, 22 qdtx3 31, 23 qdtx3 3 (Modul und Prozedur);
                 jeder andere Wert öffnet nichts

Aufträge anderer Programme über die Befehlszeile (kein Anmeldefenster; auch mit
Bildschirm wartet kein Meldungsfenster auf jemanden: Meldungen gehen auf die
Standardfehlerausgabe):
  cmd=GENINV id=USER pw=PASSWORD db=COMPANY
                 prüft Benutzer, Passwort und Firma, meldet an und beendet sich
                 wieder; kein Fenster öffnet sich
  cmd=SENDMAIL id=USER pw=PASSWORD db=COMPANY maillist=LIST mailmsg=TEXT
                 meldet an, öffnet das Hauptfenster, übergibt Verteilerliste und
                 Nachricht dem Mail-Modul und endet, wenn das Modul das Fenster
                 schließt
  Der Befehlsname darf in beliebiger Schreibweise stehen. Ebenfalls an die Module
  weitergegeben, vom Launcher nicht gelesen: tp=, param1=, param2=, param3=,
  webparam=, email=, webaddr=. Werte mit Leerzeichen sind je ein Argument (in
  einer Shell in Anführungszeichen setzen). Geben Sie das Passwort mit pw=- oder
  KORVALIN_PASSWORD statt mit pw=PASSWORD, das andere beim Start in der
  Prozessliste sehen.
  Exit-Status: 0 erledigt, 2 keine Installation, 3 unbekannter Befehl, 4 Benutzer
  oder Passwort abgelehnt, 5 Firma nicht vorhanden, 6 Anmeldung abgelehnt,
  7 kein Bildschirm für eine Anmeldung, 8 die Datenbank ist nicht benutzbar,
  9 der Datenbank-Server ist nicht erreichbar, 10 ein Modul, das der Auftrag
  braucht, fehlt. Jeder Status außer 0 wird auch auf der Standardfehlerausgabe
  genannt.

Netzwerk-Protokoll (Bannerzeilen auf der Standardfehlerausgabe):
  /nettalklog /nettalklogerrors /neterrors /netall   schreiben die Banner
  /netnolog                                          schreibt keine, was sonst auch angegeben ist

  --help       dieser Text
  --version    die Version des Programms
</translation>
    </message>
    <message>
        <source>No Korvalin installation was found in %1: %2.</source>
        <translation>In %1 wurde keine Korvalin-Installation gefunden: %2.</translation>
    </message>
</context>
<context>
    <name>services</name>
    <message>
        <source>Korvalin could not %1: %2.</source>
        <translation>Korvalin konnte nicht %1: %2.</translation>
    </message>
</context>
</TS>

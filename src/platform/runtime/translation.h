// The launcher's own texts in the user's language: messages, labels and help
// that the launcher itself writes. The system's own texts (what menu and
// window definitions, stored files and the database carry, and the texts
// other programs read on standard error) never pass through here.
//
// Catalogues are Qt's compiled translation files, korvalin_<language>.qm, in
// the translation folder (the "translations" folder of the program's
// resources). The source texts are English; a text without a translation
// stays English. Qt's own texts (the buttons of message boxes, the edit menu
// of an entry) follow the same language when Qt's catalogue for it is there.
//
// Texts are marked for the catalogues with Tr (or KORV_TR_NOOP where the text
// is defined apart from its use); both take a context, a short name of the
// place the text belongs to ("korvapp", "ModuleLoader", ...).
//
// Threads: Tr may run on any thread at any time; UseLanguage may too, and
// every Tr after it returns answers in the new language.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks `text` for the catalogues without translating it where it stands.
#define KORV_TR_NOOP(context, text) text

namespace korv {

// `text` in the current language.
std::string Tr(const char* context, const char* text);

// Replaces %1 ... %9 in `text` by `arguments`, in order; a marker without an
// argument stays. Placeholders are filled after translation, so a translation
// may put them in another order:
//   Fill(Tr("ModuleLoader", "The module %1 could not be loaded from %2"), {name, file})
std::string Fill(std::string_view text, std::initializer_list<std::string_view> arguments);

// Where the catalogues are; unless set, "translations" in ResourceFolder().
void SetTranslationFolder(std::string folder);
std::string TranslationFolder();

// Switches to `language` ("de", "de_DE", "de-DE"; empty or "en" for the
// source texts). False, and English, when there is no catalogue for it.
bool UseLanguage(std::string_view language);
// The language in use: "en" for the source texts.
std::string CurrentLanguage();

// The desktop's language: the first of the user's UI languages (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG on Linux) that the launcher has a catalogue for,
// else "en".
std::string DesktopLanguage();

}  // namespace korv

// Why the installation's database cannot be used, in one sentence for the
// person at the log-in window or the program that started a job.
//
// The data module's calls record why they failed on the calling thread's
// error status (korv::ThreadErrorStatus) and return a result code. A code
// that says the database itself is unusable (missing, not a Korvalin
// database, busy past the busy timeout, damaged, no driver) is told apart
// here from the answers about the data (no such user, wrong password, no
// such record), and turned into a sentence naming the database file and the
// cause. Passwords never reach these texts: the data module records none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qddf {

// True for the codes that say the database cannot be used at all.
bool IsDatabaseProblem(std::int32_t code) noexcept;

// "the database /srv/korvalin/korvalin.db is busy: another program holds it",
// from a code for which IsDatabaseProblem holds and the text recorded with
// it. Without a database file (the installation's settings named none it can
// use) the recorded text is the cause.
std::string DatabaseProblemText(std::int32_t code, std::string_view recorded);

// The same for the calling thread's last recorded failure.
std::string ThreadDatabaseProblemText(std::int32_t code);

// What made the installation's set-up (CDRXSYSTEM::INIT) fail, so that every
// later use of the database gives that cause rather than "no database file".
// Cleared by an empty text. Any thread.
void SetInstallationProblem(std::int32_t code, std::string text);

}  // namespace qddf

// The module's own way to the record of temporary files (temporary_files.h),
// for its shutdown step, which is not a call of SF_CLEARTEMPFILE and is not
// journalled as one.
#pragma once

namespace qdsub1 {

// Removes every recorded temporary file and forgets it.
void RemoveTemporaryFiles();

}  // namespace qdsub1

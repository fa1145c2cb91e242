// GV::CHKOPEN: opening a file for the calling runtime thread on demand.
#pragma once

#include <cstdint>
#include <string_view>

namespace qddf {

class FileBase;

class CDRXCHECKOPEN {
 public:
  // Opens `file` (the calling thread's instance, e.g. qddf::SYSDEF()) unless
  // it is open already; 0 when it is open afterwards. Every caller passes
  // mode "S" (shared: other threads and programs keep reading and writing)
  // and number 0; SQLite gives every connection shared access, so other
  // values are accepted and mean the same.
  std::int32_t OPENFILE(FileBase& file, std::string_view mode = "S", std::int32_t number = 0);
};

}  // namespace qddf

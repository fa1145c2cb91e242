#include "modules/qddf/check_open.h"

#include "modules/qddf/file.h"

namespace qddf {

std::int32_t CDRXCHECKOPEN::OPENFILE(FileBase& file, std::string_view, std::int32_t) {
  // Open() on an open file succeeds without touching its position.
  return file.Open();
}

}  // namespace qddf

// The window-definition reader: any text either makes a window or is refused
// with a reason, never both and never neither.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/runtime/window_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  const korv::DefinitionResult result = korv::WindowFromDefinition(json, "fuzz");
  FUZZ_CHECK((result.window != nullptr) == result.error.empty());
  return 0;
}

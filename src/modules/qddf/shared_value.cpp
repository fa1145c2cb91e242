/*
 * Clears memory through libsodium's sodium_memzero, which the compiler may not optimise away.
 */
#include "modules/qddf/shared_value.h"

#include <sodium.h>

namespace qddf {

void WipeBytes(void* bytes, std::size_t size) noexcept { sodium_memzero(bytes, size); }

}  // namespace qddf

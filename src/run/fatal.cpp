#include "run/fatal.h"

namespace kavlo {

const char* internal_error_name(std::uint32_t) { return ""; }
void structure_error(const char*) {}
void internal_error(std::uint32_t number) { throw RunExit{static_cast<int>(number)}; }

}  // namespace kavlo

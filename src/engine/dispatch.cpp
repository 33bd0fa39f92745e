#include "engine/dispatch.h"

namespace kavlo {

RunCounts run_counts;

std::uint32_t validate_field() { return 0; }

}  // namespace kavlo

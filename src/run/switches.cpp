#include "run/switches.h"

namespace kavlo {

void read_switches(int, char**) {}

}  // namespace kavlo

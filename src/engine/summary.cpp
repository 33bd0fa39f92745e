#include "engine/summary.h"

namespace kavlo {

void write_rule_summary() {}

}  // namespace kavlo

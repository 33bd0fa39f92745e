#pragma once

#include "engine/dispatch.h"

namespace kavlo {

// Automated mode: the per-rule summary, and the no-errors / no-warnings notes.
void write_rule_summary(Validation& v);

}  // namespace kavlo

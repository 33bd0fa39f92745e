#include "run/setup.h"

namespace kavlo {

RunFiles run_files;

void setup_run() {}
void close_run_files() {}

}  // namespace kavlo

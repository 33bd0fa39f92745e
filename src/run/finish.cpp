#include "run/finish.h"

namespace kavlo {

void finish_run(int, char**) {}
unsigned checksum_text_value(unsigned char checksum) { return checksum; }

}  // namespace kavlo

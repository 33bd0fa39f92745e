#include "common/platform.h"

#if defined(_WIN32)
#include <io.h>
#include <stdio.h>
namespace kavlo {
bool stdout_is_terminal() { return _isatty(_fileno(stdout)) != 0; }
}  // namespace kavlo
#else
#include <unistd.h>
namespace kavlo {
bool stdout_is_terminal() { return isatty(STDOUT_FILENO) != 0; }
}  // namespace kavlo
#endif

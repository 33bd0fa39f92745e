#include "common/platform.h"

#if defined(_WIN32)
#include <io.h>
#include <stdio.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
namespace kavlo {
bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }
// rename() refuses an existing target on Windows; this form replaces it.
bool replace_file(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
}  // namespace kavlo
#else
#include <unistd.h>

#include <cstdio>
namespace kavlo {
bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }
// rename() replaces an existing target in one step here.
bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
}  // namespace kavlo
#endif

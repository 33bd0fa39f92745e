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
std::string program_file() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n == 0 || n == MAX_PATH ? std::string() : std::string(path, n);
}
}  // namespace kavlo
#else
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
namespace kavlo {
bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }
// rename() replaces an existing target in one step here.
bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
// Linux tells through /proc; elsewhere (and in a browser) there is no such file.
std::string program_file() {
    std::error_code failed;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : path.string();
}
}  // namespace kavlo
#endif

namespace kavlo {
bool person_at_terminal(std::FILE* stream) {
#if defined(__EMSCRIPTEN__)
    (void)stream;
    return false;
#else
    return is_terminal(stream);
#endif
}
}  // namespace kavlo

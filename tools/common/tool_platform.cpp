/*
 * Carries out four file operations with the calls of the system the tools are built for:
 * wide-character C runtime and Win32 calls on Windows, C stdio and POSIX calls elsewhere. Both
 * branches define the same functions, so a change in one usually needs its match in the other. A
 * failure reaches the caller as a null stream or an error code, except in remove_from_handler(),
 * which drops it.
 */
#include "tool_platform.h"

#include <cerrno>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kavlo::tools {

std::FILE* create_exclusive(const std::filesystem::path& path) {
    int fd = -1;
    if (_wsopen_s(&fd, path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0)
        return nullptr;
    // On success the stream owns fd and fclose() closes it; on failure fd is still ours, hence the
    // _close().
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
    return file;
}

std::FILE* open_for_reading(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"rb"); }

// rename() refuses an existing target on Windows; this form replaces it.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    // GetLastError() gives a Windows error number, not an errno value, hence system_category here
    // and generic_category in the POSIX branch.
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

void remove_from_handler(const wchar_t* name) { DeleteFileW(name); }

}  // namespace kavlo::tools
#else
#include <unistd.h>

namespace kavlo::tools {

// "x": O_CREAT | O_EXCL, which fails on an existing name, a dangling link included.
std::FILE* create_exclusive(const std::filesystem::path& path) { return std::fopen(path.c_str(), "wbx"); }

std::FILE* open_for_reading(const std::filesystem::path& path) { return std::fopen(path.c_str(), "rb"); }

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    return std::error_code(errno, std::generic_category());
}

// POSIX lists unlink() among the calls a signal handler may make.
void remove_from_handler(const char* name) { unlink(name); }

}  // namespace kavlo::tools
#endif

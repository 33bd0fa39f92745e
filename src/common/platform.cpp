#include "common/platform.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kavlo {

#if defined(_WIN32)

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// rename() refuses an existing target on Windows; this form replaces it, and returns
// only once the change is on the disk.
bool replace_file(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// CREATE_NEW fails on any existing name, a link included.
std::FILE* create_new_file(const std::string& name) {
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
        DeleteFileA(name.c_str());
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        DeleteFileA(name.c_str());
    }
    return stream;
}

bool flush_to_disk(std::FILE* stream) {
    if (std::fflush(stream) != 0) return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) != 0;
}

// The rename itself is written through (replace_file).
void flush_directory_of(const std::string&) {}

namespace {

// The volume and the file's index on it, which tell one file from another.
bool file_identity(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return known;
}

}  // namespace

bool same_existing_file(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    if (!file_identity(a, x) || !file_identity(b, y)) return false;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

bool size_of_file(std::FILE* stream, std::uint64_t& size) {
    const __int64 length = _filelengthi64(_fileno(stream));
    if (length < 0) return false;
    size = static_cast<std::uint64_t>(length);
    return true;
}

bool seek_in_file(std::FILE* stream, std::uint64_t offset) {
    return offset <= static_cast<std::uint64_t>(INT64_MAX) && _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::uint64_t process_number() { return GetCurrentProcessId(); }

std::string program_file() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n == 0 || n == MAX_PATH ? std::string() : std::string(path, n);
}

void report_file_size_limit_as_failed_write() {}

// A file no other handle may share, deleted by the system when its handle closes:
// when the process ends, however it ends, the claim and its file go.
ExclusiveClaim::Outcome ExclusiveClaim::take(const std::string& name) {
    give_up();
    name_ = name;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A file that is there but cannot be had is held, or on its way out.
        const bool there = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
        return error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && there) ? Outcome::held_elsewhere
                                                                                             : Outcome::not_possible;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    held_ = true;
    return Outcome::taken;
}

void ExclusiveClaim::give_up() {
    if (!held_) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    held_ = false;
}

#else

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

// rename() replaces an existing target in one step here.
bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// O_EXCL fails on any existing name, and never follows a link in the name's place.
std::FILE* create_new_file(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        ::unlink(name.c_str());
    }
    return stream;
}

// A file system that keeps nothing to put on a disk says so with EINVAL.
bool flush_to_disk(std::FILE* stream) {
    if (std::fflush(stream) != 0) return false;
    return ::fsync(fileno(stream)) == 0 || errno == EINVAL;
}

namespace {

// The directory a file name lies in, as a name that can be opened: "." for a bare name.
std::string directory_of(const std::string& file) {
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

// Best effort: some systems cannot open a directory for this, and the file is then as
// safe as they make it.
void flush_directory_of(const std::string& file) {
    const int fd = ::open(directory_of(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool same_existing_file(const std::string& a, const std::string& b) {
    struct stat x, y;
    if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return false;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool size_of_file(std::FILE* stream, std::uint64_t& size) {
    struct stat status;
    if (::fstat(fileno(stream), &status) != 0 || status.st_size < 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool seek_in_file(std::FILE* stream, std::uint64_t offset) {
    const off_t at = static_cast<off_t>(offset);
    return at >= 0 && static_cast<std::uint64_t>(at) == offset && ::fseeko(stream, at, SEEK_SET) == 0;
}

std::uint64_t process_number() { return static_cast<std::uint64_t>(::getpid()); }

// Linux tells through /proc; elsewhere (and in a browser) there is no such file.
std::string program_file() {
    std::error_code failed;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : path.string();
}

void report_file_size_limit_as_failed_write() { ::signal(SIGXFSZ, SIG_IGN); }

#if defined(__EMSCRIPTEN__)
// A page runs one program at a time in a file system of its own.
ExclusiveClaim::Outcome ExclusiveClaim::take(const std::string& name) {
    give_up();
    name_ = name;
    handle_ = 0;
    held_ = true;
    return Outcome::taken;
}
void ExclusiveClaim::give_up() {
    handle_ = -1;
    held_ = false;
}
#else
namespace {

// The claim's file: open for writing where allowed (some network file systems lock
// only such files), for reading where the file is another user's.
int open_claim_file(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

bool still_named(int fd, const std::string& name) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

// A lock on the file, which the system drops when the process ends. The holder
// removes the file when it gives the claim up; a process that locked the file just
// before that holds a file no longer named, and tries again with the new one.
ExclusiveClaim::Outcome ExclusiveClaim::take(const std::string& name) {
    give_up();
    name_ = name;  // before the file is made, so that nothing can fail once it is
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = open_claim_file(name);
        if (fd < 0) return Outcome::not_possible;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? Outcome::held_elsewhere : Outcome::not_possible;
        }
        if (still_named(fd, name)) {
            handle_ = fd;
            held_ = true;
            return Outcome::taken;
        }
        ::close(fd);
    }
    return Outcome::held_elsewhere;
}

void ExclusiveClaim::give_up() {
    if (!held_) return;
    ::unlink(name_.c_str());
    ::close(static_cast<int>(handle_));
    handle_ = -1;
    held_ = false;
}
#endif

#endif

bool person_at_terminal(std::FILE* stream) {
#if defined(__EMSCRIPTEN__)
    (void)stream;
    return false;
#else
    return is_terminal(stream);
#endif
}

}  // namespace kavlo

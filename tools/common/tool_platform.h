// The file operations of the tools (kavlo-report and kavlo-kit) that the standard
// library does not offer on every platform, kept in one place.
#pragma once
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kavlo::tools {

// Creates the file and opens it for binary writing, failing (errno EEXIST) when
// anything, a symbolic link included, already has its name: what is opened is
// always a file of this run's own. fopen's "x" mode does this on POSIX systems but
// is ignored by the Windows C library the cross build links.
std::FILE* create_exclusive(const std::filesystem::path& path);

// Opens a file for binary reading, whatever characters its name holds.
std::FILE* open_for_reading(const std::filesystem::path& path);

// Puts `from` in the place of `to` in one step, replacing `to` when it exists (and
// replacing a symbolic link there, never what it points to). The error when it cannot.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file from a signal handler: one plain system call, nothing allocated.
void remove_from_handler(const std::filesystem::path::value_type* name);

}  // namespace kavlo::tools

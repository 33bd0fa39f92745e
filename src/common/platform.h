// The few things the standard library does not offer, kept in one place so that a
// port touches only this header and platform.cpp.
#pragma once
#include <cstdio>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define KAVLO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KAVLO_PRINTF_FORMAT(fmt, args)
#endif

namespace kavlo {

// True when the stream (stdout or stderr) is a terminal, which shows what is written
// only once it is flushed.
bool is_terminal(std::FILE* stream);

// True when a person reads the stream at a terminal. The web build's C library takes
// its standard streams for terminals wherever they lead (a pipe under node, a page's
// worker), so there the answer is always no.
bool person_at_terminal(std::FILE* stream);

// Puts the file `from` in the place of `to` in one step, replacing `to` when it
// exists: a reader sees the old file or the new one, never a mixture. False when it
// cannot be done (from is then left as it was).
bool replace_file(const std::string& from, const std::string& to);

// The path of the program's own file as the system knows it, links resolved; empty
// when the system does not tell.
std::string program_file();

}  // namespace kavlo

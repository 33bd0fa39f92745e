// The few things the standard library does not offer, kept in one place so that a
// port touches only this header and platform.cpp.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define KAVLO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KAVLO_PRINTF_FORMAT(fmt, args)
#endif

namespace kavlo {

// True when standard output is a terminal, so progress marks must appear at once.
bool stdout_is_terminal();

}  // namespace kavlo

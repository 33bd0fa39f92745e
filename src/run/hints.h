// The line that follows an internal error for a person at a terminal: what the program
// looked for and where, and how to put it right. Calling systems (automated mode) and
// whatever reads standard error through a pipe or a file see the program's own fixed
// messages alone, never a hint.
#pragma once
#include <cstdint>
#include <string>

namespace kavlo {

struct Run;

// What an internal error is about, as far as its hint goes.
struct ErrorCause {
    std::string file;           // the file that could not be opened, read or written; "" for none
    bool write_failed = false;  // it was being written, and the writing failed part-way
};

// The hint for internal error `number` of a person's run, one line without its end;
// "" when there is nothing to add.
std::string internal_error_hint(const Run& run, std::uint32_t number, const ErrorCause& cause);

}  // namespace kavlo

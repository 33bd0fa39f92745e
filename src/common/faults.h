// The two ways a run can fail from deep inside, as the layers that find them see
// them. An internal error is raised as an exception and reported by the run driver,
// where the run's files and settings are known; a data structure error is handed to
// the run's reporter, which ends the run or, when such errors are allowed, returns.
#pragma once
#include <cstdint>
#include <string>

namespace kavlo {

enum InternalError : std::uint32_t {
    IERR_USAGE = 1,    // started without arguments (after the usage text)
    IERR_MINPUT = 2,   // a second data file name
    IERR_SWITCH = 3,   // unknown switch, field number out of range, 65th ignored rule
    IERR_FINPUT = 4,   // data or reference file cannot be opened (automated: any file)
    IERR_FOUTPUT = 5,  // the error file cannot be opened
    IERR_MEMORY = 6,   // an allocation failed
};

// "IERR_FINPUT" and so on, for the information file; "" for a number without a name.
const char* internal_error_name(std::uint32_t number);

struct InternalErrorRaised {
    std::uint32_t number;
    // A line to say on standard error before the report; in automated mode it follows
    // the outcome lines already buffered there. Empty when all has been said.
    std::string said;
    // The file that could not be opened or read, by the name the run opened it with,
    // when the error is about one: the hint a person at a terminal is given names it.
    std::string file = {};
};

// A block of memory taken at the start of a run and given back the first time memory
// runs out (an operator new that fails, or internal error 6 raised), before the
// exception that reports it is made: with no memory left at all, a throw would end the
// process instead. put_memory_by() is false when even that block cannot be had, and
// installs the new-handler that gives it back; stop_putting_memory_by() removes it.
bool put_memory_by();
void give_back_memory_put_by();
void stop_putting_memory_by();

// Ends the run as the internal error; whatever must be said first has been said.
[[noreturn]] void raise_internal_error(std::uint32_t number);
// The same, saying `said` (a whole line, without its line end) first.
[[noreturn]] void raise_internal_error(std::uint32_t number, std::string said);
// The same for a file that cannot be opened or read.
[[noreturn]] void raise_file_error(std::uint32_t number, std::string file, std::string said = {});

// A write, flush or close of an output file failed (a full disk, an I/O error): what
// the run wrote is lost, so it ends as that file's internal error. `shown_as` is the
// name its "Can't write" message gives; empty when its opening says nothing either.
struct OutputLost {
    std::string shown_as;
};

// Fault injection, for the tests alone; all three are null in the program. When set,
// allocation_fault_hook is asked before each block the program takes from the C
// allocator (operator new the tests replace themselves); write_fault_hook before each
// block written to an output file and each flush and close of one; read_fault_hook
// before each block read from an input file. The file hooks are told the file's name
// ("standard error" for the console stream). False makes that step fail as exhausted
// memory, a full disk or a failing device would. None is asked per field or per line.
using AllocationFaultHook = bool (*)();
using FileFaultHook = bool (*)(const std::string& file_name);
extern AllocationFaultHook allocation_fault_hook;
extern FileFaultHook write_fault_hook;
extern FileFaultHook read_fault_hook;

inline bool allocation_allowed() { return allocation_fault_hook == nullptr || allocation_fault_hook(); }
inline bool read_allowed(const std::string& file_name) {
    return read_fault_hook == nullptr || read_fault_hook(file_name);
}

class StructureErrors {
public:
    // Reports a data structure error of the current line; returns only when such
    // errors are allowed (-y).
    virtual void structure_error(const char* message) = 0;

protected:
    ~StructureErrors() = default;
};

}  // namespace kavlo

// The main loop's lines on every core: an ordered pipeline inside the run.
//
// One reader thread cuts the data file into blocks of whole pieces, each piece what
// the one-thread reader reads as a line (at most 4,094 characters, line ends and NULs
// as it delivers them). Worker threads validate whole blocks, each with a state of
// its own (its line, its counts, its outputs in memory: the error file, the record
// output, the errors and warnings files, automated mode's error stream and the
// progress marks). The run's own thread puts the blocks out in the order of the file,
// adding each block's counts to the run's.
//
// A block is put out as its worker made it only where the run's state at the block's
// start could not have changed a byte of it. Where it could, the run's thread takes
// the block's lines itself on the one-thread road, so that whatever ends a run early
// ends it at the record where a one-thread run ends it: a data structure error, an
// internal error raised in the block, the error limit reached in it; and the warnings
// limit reached in it (automated mode, whose warnings file takes at most that many).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "common/faults.h"
#include "common/settings.h"
#include "engine/dispatch.h"
#include "input/line.h"
#include "input/record.h"

namespace kavlo {

struct Run;

// What one line's validation touches: the run's own state, or a worker's.
struct LineWork {
    const Settings& settings;
    LineInput& line;
    Record& record;
    Validation& validation;
    ConsoleStream& out;  // the progress marks
    StructureErrors& errors;
    bool progress_unbuffered;  // each mark shown as it is made
};

// The line of `stored` characters in work.line.buffer, numbered line_number: its
// preparation, its validation (unless -z outside automated mode) and its progress mark.
void validate_line(LineWork& work, std::size_t stored, std::uint32_t line_number);

// How the main loop goes over the data file.
struct LineThreads {
    unsigned workers = 1;         // threads that validate; 1: the one-thread road
    std::size_t block_bytes = 0;  // the most of the file a block takes
    std::size_t block_lines = 0;  // when not 0, a block ends after this many lines (for the tests)
};

// From the machine's cores and the data file's size: threads only for a file large
// enough to gain from them. KAVLO_THREADS=N in the environment sets the workers (1:
// the one-thread road); KAVLO_BLOCK_LINES=N, a setting for the tests, makes blocks of
// N pieces and takes the pipeline for a file of any size. A build without threads
// (the web page's) always takes the one-thread road.
LineThreads choose_line_threads(const Settings& settings);

// The one-thread road for one piece, which the run's thread has put in
// run.line.buffer: false when the run stops before it (the error limit).
class RunRoad {
public:
    virtual bool take_line(std::size_t stored) = 0;

protected:
    ~RunRoad() = default;
};

// How validate_in_blocks ended: every line read; the road stopped the run (then
// nothing read after the line it stopped before was validated, and a failed read
// after it is none of the run's); or the threads could not be had (a build without
// them, a limit on threads or memory), and nothing of the file was read.
enum class BlocksEnd { read_all, stopped, no_threads };

// Validates the data file's lines in blocks on `threads.workers` threads, puts them
// out in order, and takes on `road` the blocks it must.
BlocksEnd validate_in_blocks(Run& run, const LineThreads& threads, RunRoad& road);

}  // namespace kavlo

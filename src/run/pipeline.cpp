#include "run/pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "engine/error_output.h"
#include "run/run.h"

// Threads everywhere but in a web build without them.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define KAVLO_LINE_THREADS 0
#else
#define KAVLO_LINE_THREADS 1
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace kavlo {

void validate_line(LineWork& work, std::size_t stored, std::uint32_t line_number) {
    const Settings& settings = work.settings;
    Validation& v = work.validation;
    const std::uint32_t errors_before = v.tally.errors;
    prepare_line(work.line, stored, line_number, settings, work.errors, work.record);
    if (settings.automated || !settings.no_validation) validate_record(v, work.record, line_number);
    if (settings.quiet) return;
    ConsoleStream& out = work.out;
    if ((line_number - 1) % 50 == 0) out.printf("\n%08lu: ", static_cast<unsigned long>(line_number - 1));
    out.put(v.tally.errors == errors_before ? '.' : 'X');
    if (work.progress_unbuffered) out.flush();
}

#if KAVLO_LINE_THREADS
namespace {

// The measured figures behind the choice of threads (see README's benchmarks).
constexpr unsigned MAX_AUTOMATIC_WORKERS = 8;        // more gained no more
constexpr unsigned MAX_WORKERS = 64;                 // whatever KAVLO_THREADS asks
constexpr std::uintmax_t SMALLEST_THREADED_FILE = 2u << 20;  // bytes: below, threads cost more than they gain
constexpr std::size_t BLOCK_BYTES = 256 * 1024;
static_assert(BLOCK_BYTES > 2 * MAX_READ_CHARS, "a block holds at least a longest piece");
// What a block's input and outputs together should come to: a block of a file whose
// lines write little is the most the reader takes (fewer blocks, fewer hand-overs),
// and one of a file whose lines write much (every record faulty) is smaller, so that
// the blocks in flight hold less. 384 KiB, and from an eighth of the most, which the
// first blocks take until the first is put out.
constexpr std::size_t BLOCK_MEMORY = 3 * BLOCK_BYTES / 2;
constexpr std::size_t SMALLEST_BLOCK = BLOCK_BYTES / 8;

// A positive number from the environment, or 0.
unsigned environment_number(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    return *end == '\0' && n <= 1000000 ? static_cast<unsigned>(n) : 0;
}

}  // namespace
#endif

LineThreads choose_line_threads(const Settings& settings) {
    LineThreads threads;
#if KAVLO_LINE_THREADS
    const unsigned asked = environment_number("KAVLO_THREADS");
    unsigned workers = asked != 0 ? std::min(asked, MAX_WORKERS)
                                  : std::min(std::max(std::thread::hardware_concurrency(), 1u), MAX_AUTOMATIC_WORKERS);
    threads.block_lines = environment_number("KAVLO_BLOCK_LINES");
    threads.block_bytes = BLOCK_BYTES;
    if (threads.block_lines == 0) {
        std::error_code failed;
        const std::uintmax_t size = std::filesystem::file_size(settings.data_file, failed);
        if (failed || size < SMALLEST_THREADED_FILE) workers = 1;
    }
    threads.workers = workers;
#else
    (void)settings;
#endif
    return threads;
}

#if KAVLO_LINE_THREADS

namespace {

// A worker's line that the run's thread must take instead: a data structure error.
struct TakenOnRunRoad {};

class DeferredStructureErrors final : public StructureErrors {
public:
    void structure_error(const char*) override { throw TakenOnRunRoad{}; }
};

// A block of the data file and what a worker made of it. The reader cuts the file
// where a piece of the one-thread reading ends: after a line feed, or, in a stretch
// without one, after a multiple of the longest piece (there each byte is a character);
// it counts the block's pieces, and so numbers the lines of the blocks after it. The
// worker cuts the block into those pieces by reading it as the one-thread loop reads
// the file, then validates them.
struct Block {
    std::uint64_t sequence = 0;
    std::unique_ptr<char[]> raw;       // the file's bytes as they stand
    std::size_t raw_size = 0;
    bool fails_at_end = false;         // the file's last bytes before a read failed

    std::uint32_t first_line = 0;
    std::size_t pieces = 0;            // as the reader counts them
    std::unique_ptr<char[]> text;      // its pieces end to end, as the reading stores them
    std::vector<std::uint32_t> ends;   // where each piece ends in `text`

    bool on_run_road = false;          // the run's thread takes its lines
    std::exception_ptr failure;        // what stopped its worker from cutting it
    Tally tally;
    unsigned char checksum = 0;        // of its lines, folded
    char institution[sizeof LineInput::institution] = {};  // the first line's, in the first block
    std::string error_file, record_output, errors, warnings, console_out;

    enum class Stage { free, read, taken, made } stage = Stage::free;
};

// Each output the run has open, opened in memory in the worker, into the block's bytes.
void open_in_memory(OutputFile& worker, const OutputFile& run_file, std::string& bytes) {
    bytes.clear();
    if (run_file.is_open()) worker.open_memory(bytes, run_file.crlf());
    else worker.abandon();
}

// A worker thread's own state: a run's line, counts and outputs, sharing the run's
// settings, reference data and plan.
class BlockWorker {
public:
    explicit BlockWorker(Run& run)
        : run_(run), validation_{ErrorOutput{run.settings, run.refs, out_}, &run.plan, {}} {
        console_.capture();
        validation_.output.warnings_unlimited = true;
        if (run.data.keeps_nul_bytes()) pieces_.keep_nul_bytes();
    }

    // The block's pieces, as the one-thread loop would read them from the file.
    void cut(Block& block) {
        LineReader& pieces = pieces_;
        pieces.open_memory(block.raw.get(), block.raw_size, block.fails_at_end);
        block.ends.clear();
        std::size_t used = 0;
        while (pieces.read_line(block.text.get() + used, MAX_READ_CHARS)) {
            used += pieces.stored_length();
            block.ends.push_back(static_cast<std::uint32_t>(used));
        }
        // The blocks after it were numbered by the reader's count: the two readings of
        // the same bytes must agree (a test holds them equal).
        if (block.ends.size() != block.pieces) {
            std::fprintf(stderr, "kavlo-validate: %zu pieces counted in a block of %zu read as %zu\n", block.pieces,
                         block.raw_size, block.ends.size());
            std::abort();
        }
    }

    void validate(Block& block) {
        const Outputs& run_out = run_.out;
        open_in_memory(out_.error_file, run_out.error_file, block.error_file);
        open_in_memory(out_.record_output, run_out.record_output, block.record_output);
        open_in_memory(out_.errors, run_out.errors, block.errors);
        open_in_memory(out_.warnings, run_out.warnings, block.warnings);
        validation_.tally = Tally{};
        line_.checksum = 0;
        block.on_run_road = false;
        try {
            validate_pieces(block);
        } catch (...) {
            // Whatever it was, the run's thread meets it again where the run would.
            block.on_run_road = true;
        }
        for (OutputFile* file : {&out_.error_file, &out_.record_output, &out_.errors, &out_.warnings}) file->abandon();
        console_.out.take_captured(block.console_out);
        block.tally = validation_.tally;
        block.checksum = line_.checksum;
        std::memcpy(block.institution, line_.institution, sizeof block.institution);
    }

private:
    void validate_pieces(Block& block) {
        const Settings& settings = run_.settings;
        LineWork work{settings, line_, record_, validation_, console_.out, errors_, false};
        std::size_t start = 0;
        for (std::size_t k = 0; k < block.ends.size(); ++k) {
            const std::size_t stored = block.ends[k] - start;
            std::memcpy(line_.buffer, block.text.get() + start, stored);
            line_.buffer[stored] = '\0';
            validate_line(work, stored, block.first_line + static_cast<std::uint32_t>(k));
            start = block.ends[k];
            // The block reaches the error limit by itself: the run's thread takes it.
            if (settings.error_limit != 0 && validation_.tally.errors >= settings.error_limit) {
                block.on_run_road = true;
                return;
            }
        }
    }

    Run& run_;
    Console console_;
    Outputs out_;
    Validation validation_;
    LineInput line_;
    Record record_;
    DeferredStructureErrors errors_;
    LineReader pieces_;
};

// The blocks in flight, the threads and what they tell each other. One lock guards
// every block's stage and the counters; a block's contents belong to whoever moved it
// to its stage: the reader while it reads, a worker from taking it to making it, the
// run's thread once it is made.
class Pipeline {
public:
    Pipeline(Run& run, const LineThreads& threads)
        : run_(run), threads_(threads), blocks_(2 * threads.workers + 4), carry_(new char[threads.block_bytes]) {
        for (Block& block : blocks_) {
            block.raw.reset(new char[threads.block_bytes]);
            block.text.reset(new char[threads.block_bytes + MAX_READ_CHARS + 1]);
            block.ends.reserve(4096);
        }
        workers_.reserve(threads.workers);
        for (unsigned w = 0; w < threads.workers; ++w) workers_.push_back(std::make_unique<BlockWorker>(run));
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    // However the run's thread leaves, the threads stop first.
    ~Pipeline() { stop(); }

    // The workers first, then the reader: until the reader runs, nothing of the file
    // is read, so a thread that cannot be started leaves the file to the one-thread road.
    void start() {
        for (auto& worker : workers_) threads_running_.emplace_back([this, &worker] { work(*worker); });
        reader_ = std::thread([this] { read_blocks(); });
    }

    // The next block in order, made; null once every block read has been put out.
    // A failure of the reader's is raised here, after the blocks before it.
    Block* next_made() {
        std::unique_lock<std::mutex> lock(mutex_);
        Block& block = blocks_[written_ % blocks_.size()];
        auto is_next = [&] { return block.stage == Block::Stage::made && block.sequence == written_; };
        made_.wait(lock, [&] { return is_next() || (read_all_ && written_ == read_); });
        if (is_next()) return &block;
        if (reader_failure_) std::rethrow_exception(reader_failure_);
        return nullptr;
    }
    // The next blocks' size, from what this one wrote for what it read.
    void put_out(Block& block) {
        const std::size_t written = block.error_file.size() + block.record_output.size() + block.errors.size() +
                                    block.warnings.size() + block.console_out.size();
        const double per_byte = block.raw_size == 0 ? 0.0 : static_cast<double>(written) / block.raw_size;
        const double fitting = BLOCK_MEMORY / (1.0 + per_byte);
        block_bytes_.store(std::clamp(static_cast<std::size_t>(fitting), SMALLEST_BLOCK, threads_.block_bytes));
        // A block that wrote far more than its kind keeps no room for it.
        for (std::string* bytes : {&block.error_file, &block.record_output, &block.errors, &block.warnings, &block.console_out})
            if (bytes->capacity() > 2 * BLOCK_MEMORY) std::string().swap(*bytes);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            block.stage = Block::Stage::free;
            ++written_;
        }
        freed_.notify_one();
    }

    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        freed_.notify_all();
        readable_.notify_all();
        if (reader_.joinable()) reader_.join();
        for (std::thread& t : threads_running_) t.join();
        threads_running_.clear();
    }

private:
    // The reader: the file's bytes into each free block in turn, each cut where a piece
    // ends, the bytes after the cut carried to the next.
    void read_blocks() {
        try {
            for (std::uint64_t sequence = 0;; ++sequence) {
                Block& block = blocks_[sequence % blocks_.size()];
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    freed_.wait(lock, [&] { return stopping_ || block.stage == Block::Stage::free; });
                    if (stopping_) return;
                }
                const bool more = fill(block);
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    if (block.raw_size != 0) {
                        block.sequence = sequence;
                        block.stage = Block::Stage::read;
                        read_ = sequence + 1;
                    }
                    read_all_ = !more;
                }
                readable_.notify_one();
                if (!more) break;
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            reader_failure_ = std::current_exception();
            read_all_ = true;
        }
        made_.notify_all();
        readable_.notify_all();
    }

    // False once the file is read to its end (or to a failed read, which the run's
    // thread finds in the data file's state): the block then takes all that is left.
    bool fill(Block& block) {
        const std::size_t room = std::min(threads_.block_bytes, std::max(block_bytes_.load(), carried_ + MAX_READ_CHARS));
        char* raw = block.raw.get();
        std::memcpy(raw, carry_.get(), carried_);
        const std::size_t wanted = room - carried_;
        const std::size_t got = run_.data.read_raw(raw + carried_, wanted);
        block.raw_size = carried_ + got;
        carried_ = 0;
        block.fails_at_end = false;
        block.failure = nullptr;
        block.first_line = next_line_;
        if (got < wanted) {
            block.fails_at_end = run_.data.failed();
            const auto after = block.fails_at_end ? LineReader::After::failed_read : LineReader::After::end_of_file;
            count_pieces(block, after);
            return false;
        }
        const std::size_t cut = cut_at(raw, block.raw_size);
        carried_ = block.raw_size - cut;
        std::memcpy(carry_.get(), raw + cut, carried_);
        block.raw_size = cut;
        count_pieces(block, LineReader::After::more);
        return true;
    }

    void count_pieces(Block& block, LineReader::After after) {
        block.pieces = LineReader::pieces_in(block.raw.get(), block.raw_size, MAX_READ_CHARS, after);
        next_line_ += static_cast<std::uint32_t>(block.pieces);
    }

    // Where the pieces of a full block end: after its last line feed (or after the
    // line feed that ends its block_lines-th line, when that comes first), else after
    // the last whole run of MAX_READ_CHARS bytes, which are that many characters where
    // no line feed stands (a CR counts as a character unless a line feed follows it).
    std::size_t cut_at(const char* raw, std::size_t size) const {
        if (threads_.block_lines != 0) {
            const char* at = raw;
            for (std::size_t k = 0; k < threads_.block_lines; ++k) {
                const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(raw + size - at));
                if (lf == nullptr) break;
                at = static_cast<const char*>(lf) + 1;
            }
            if (at != raw) return static_cast<std::size_t>(at - raw);
        }
        for (std::size_t i = size; i > 0; --i)
            if (raw[i - 1] == '\n') return i;
        return (size - 1) / MAX_READ_CHARS * MAX_READ_CHARS;
    }

    // A worker: the blocks in the order they were read, each taken by the first free.
    void work(BlockWorker& worker) {
        for (;;) {
            Block* block = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                readable_.wait(lock, [&] {
                    Block& next = blocks_[taken_ % blocks_.size()];
                    return stopping_ || (next.stage == Block::Stage::read && next.sequence == taken_) ||
                           (read_all_ && taken_ == read_);
                });
                Block& next = blocks_[taken_ % blocks_.size()];
                if (stopping_ || next.stage != Block::Stage::read || next.sequence != taken_) return;
                next.stage = Block::Stage::taken;
                ++taken_;
                block = &next;
            }
            readable_.notify_one();
            try {
                worker.cut(*block);
                worker.validate(*block);
            } catch (...) {
                // Memory that ran out while the block was cut into its lines: the run's
                // thread meets it when the block's turn comes.
                block->failure = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                block->stage = Block::Stage::made;
            }
            made_.notify_all();
        }
    }

    Run& run_;
    const LineThreads threads_;
    std::vector<Block> blocks_;
    std::vector<std::unique_ptr<BlockWorker>> workers_;
    std::thread reader_;
    std::vector<std::thread> threads_running_;
    std::unique_ptr<char[]> carry_;  // the reader's: bytes read after the last block's cut
    std::size_t carried_ = 0;
    std::uint32_t next_line_ = 1;    // the reader's: the first line of the next block
    // How much of the file the reader takes a block, as the blocks put out tell.
    std::atomic<std::size_t> block_bytes_{SMALLEST_BLOCK};

    std::mutex mutex_;
    std::condition_variable freed_, readable_, made_;
    std::uint64_t read_ = 0;     // blocks read
    std::uint64_t taken_ = 0;    // blocks taken by a worker
    std::uint64_t written_ = 0;  // blocks put out
    bool read_all_ = false;
    bool stopping_ = false;
    std::exception_ptr reader_failure_;
};

// Whether the run's state at the block's start could change what the block writes:
// the error limit reached in it, or automated mode's warnings limit.
bool needs_run_road(const Run& run, const Block& block) {
    if (block.on_run_road) return true;
    const std::uint32_t limit = run.settings.error_limit;
    if (limit == 0) return false;
    const Tally& tally = run.validation.tally;
    if (static_cast<std::uint64_t>(tally.errors) + block.tally.errors >= limit) return true;
    return run.settings.automated && tally.warnings < limit &&
           static_cast<std::uint64_t>(tally.warnings) + block.tally.warnings >= limit;
}

void add_counts(Tally& run, const Tally& block) {
    for (std::size_t i = 0; i < run.rules.rows.size(); ++i) {
        const RuleDef& row = block.rules.rows[i];
        if (row.hits == 0) continue;
        run.rules.rows[i].hits += row.hits;
        run.rules.rows[i].severity = row.severity;
    }
    run.errors += block.errors;
    run.warnings += block.warnings;
}

// The block as its worker made it. Past the warnings limit no warning is written;
// the note goes with the first outcome after the limit was reached, if any comes.
void put_made_block(Run& run, const Block& block, bool progress_unbuffered) {
    Outputs& out = run.out;
    ErrorOutput& eo = run.validation.output;
    const Tally& tally = run.validation.tally;
    const std::uint32_t limit = run.settings.error_limit;
    run.line_number = block.first_line;
    out.error_file.put_made(block.error_file);
    out.record_output.put_made(block.record_output);
    out.errors.put_made(block.errors);
    if (run.settings.automated && limit != 0 && tally.warnings >= limit) {
        if (tally.warnings == limit && block.tally.errors + block.tally.warnings != 0)
            write_warning_limit_note(eo, tally.warnings);
    } else {
        out.warnings.put_made(block.warnings);
    }
    if (!block.console_out.empty()) {
        run.console.out.put(block.console_out);
        if (progress_unbuffered) run.console.out.flush();
    }
    add_counts(run.validation.tally, block.tally);
    run.line.checksum ^= block.checksum;
    if (block.first_line == 1) std::memcpy(run.line.institution, block.institution, sizeof block.institution);
    run.line_number = block.first_line + static_cast<std::uint32_t>(block.ends.size());
}

// The block's pieces on the one-thread road, in the run's own line buffer.
bool take_on_run_road(Run& run, const Block& block, RunRoad& road) {
    std::size_t start = 0;
    for (const std::uint32_t end : block.ends) {
        const std::size_t stored = end - start;
        std::memcpy(run.line.buffer, block.text.get() + start, stored);
        run.line.buffer[stored] = '\0';
        if (!road.take_line(stored)) return false;
        start = end;
    }
    return true;
}

// The pipeline with its threads running, or null when the threads or their blocks
// cannot be had (a limit on threads or on the address space): then nothing of the
// file has been read, and what the pipeline took is given back.
std::unique_ptr<Pipeline> start_pipeline(Run& run, const LineThreads& threads) {
    bool out_of_memory = false;
    try {
        auto pipeline = std::make_unique<Pipeline>(run, threads);
        pipeline->start();
        return pipeline;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    // Running out gave the memory put by back: it is put by again for the run.
    if (out_of_memory) put_memory_by();
    return nullptr;
}

}  // namespace

BlocksEnd validate_in_blocks(Run& run, const LineThreads& threads, RunRoad& road) {
    const bool progress_unbuffered = !run.settings.quiet && run.console.out.is_terminal();
    const std::unique_ptr<Pipeline> pipeline = start_pipeline(run, threads);
    if (!pipeline) return BlocksEnd::no_threads;
    while (Block* block = pipeline->next_made()) {
        if (block->failure) std::rethrow_exception(block->failure);
        if (needs_run_road(run, *block)) {
            if (!take_on_run_road(run, *block, road)) return BlocksEnd::stopped;
        } else {
            put_made_block(run, *block, progress_unbuffered);
        }
        pipeline->put_out(*block);
    }
    return BlocksEnd::read_all;
}

#else

BlocksEnd validate_in_blocks(Run&, const LineThreads&, RunRoad&) { return BlocksEnd::no_threads; }

#endif

}  // namespace kavlo

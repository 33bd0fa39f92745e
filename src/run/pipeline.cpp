#include "run/pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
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

namespace {

// The measured figures behind the choice of threads (see README's benchmarks).
constexpr unsigned MAX_AUTOMATIC_WORKERS = 8;        // more gained no more
constexpr unsigned MAX_WORKERS = 64;                 // whatever KAVLO_THREADS asks
constexpr std::uintmax_t SMALLEST_THREADED_FILE = 4u << 20;  // bytes
constexpr std::size_t BLOCK_BYTES = 64 * 1024;
constexpr std::size_t BLOCK_PIECES = 4096;

// A positive number from the environment, or 0.
unsigned environment_number(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    return *end == '\0' && n <= 1000000 ? static_cast<unsigned>(n) : 0;
}

}  // namespace

LineThreads choose_line_threads(const Settings& settings) {
    LineThreads threads;
#if KAVLO_LINE_THREADS
    const unsigned asked = environment_number("KAVLO_THREADS");
    const unsigned test_pieces = environment_number("KAVLO_BLOCK_LINES");
    unsigned workers = asked != 0 ? std::min(asked, MAX_WORKERS)
                                  : std::min(std::max(std::thread::hardware_concurrency(), 1u), MAX_AUTOMATIC_WORKERS);
    if (test_pieces != 0) {
        threads.block_pieces = std::min<std::size_t>(test_pieces, BLOCK_PIECES);
        threads.block_bytes = BLOCK_BYTES;
    } else {
        std::error_code failed;
        const std::uintmax_t size = std::filesystem::file_size(settings.data_file, failed);
        if (failed || size < SMALLEST_THREADED_FILE) workers = 1;
        threads.block_pieces = BLOCK_PIECES;
        threads.block_bytes = BLOCK_BYTES;
    }
    threads.workers = workers;
#else
    (void)settings;
    (void)environment_number;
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

// A block of pieces and what a worker made of it.
struct Block {
    std::uint64_t sequence = 0;
    std::uint32_t first_line = 0;
    std::unique_ptr<char[]> text;      // the pieces end to end
    std::size_t used = 0;
    std::vector<std::uint32_t> ends;   // where each piece ends in `text`

    bool on_run_road = false;          // the run's thread takes its lines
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
};

// The blocks in flight, the threads and what they tell each other. One lock guards
// every block's stage and the counters; a block's contents belong to whoever moved it
// to its stage: the reader while it reads, a worker while it is taken, the run's
// thread once it is made.
class Pipeline {
public:
    Pipeline(Run& run, const LineThreads& threads) : run_(run), threads_(threads), blocks_(2 * threads.workers + 2) {
        for (Block& block : blocks_) {
            block.text.reset(new char[threads.block_bytes + MAX_READ_CHARS + 1]);
            block.ends.reserve(threads.block_pieces);
        }
        workers_.reserve(threads.workers);
        for (unsigned w = 0; w < threads.workers; ++w) workers_.push_back(std::make_unique<BlockWorker>(run));
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    // However the run's thread leaves, the threads stop first.
    ~Pipeline() { stop(); }

    void start() {
        reader_ = std::thread([this] { read_blocks(); });
        for (auto& worker : workers_) threads_running_.emplace_back([this, &worker] { work(*worker); });
    }

    // The next block in order, made; null once every block read has been put out.
    // A failure of the reader's is raised here, after the blocks before it.
    Block* next_made() {
        std::unique_lock<std::mutex> lock(mutex_);
        Block& block = blocks_[written_ % blocks_.size()];
        made_.wait(lock, [&] {
            return (block.stage == Block::Stage::made && block.sequence == written_) || (read_all_ && written_ == read_);
        });
        if (block.stage == Block::Stage::made && block.sequence == written_) return &block;
        if (reader_failure_) std::rethrow_exception(reader_failure_);
        return nullptr;
    }
    void put_out(Block& block) {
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
    // The reader: pieces as the one-thread loop reads them, into each free block in turn.
    void read_blocks() {
        std::uint32_t line = 1;
        try {
            for (std::uint64_t sequence = 0;; ++sequence) {
                Block& block = blocks_[sequence % blocks_.size()];
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    freed_.wait(lock, [&] { return stopping_ || block.stage == Block::Stage::free; });
                    if (stopping_) return;
                }
                const bool more = fill(block);
                const bool any = !block.ends.empty();
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    if (any) {
                        block.sequence = sequence;
                        block.first_line = line;
                        block.stage = Block::Stage::read;
                        read_ = sequence + 1;
                    }
                    read_all_ = !more;
                }
                line += static_cast<std::uint32_t>(block.ends.size());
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

    // False once the file has no more pieces (or a read failed, which the run's
    // thread finds in the data file's state).
    bool fill(Block& block) {
        block.used = 0;
        block.ends.clear();
        LineReader& data = run_.data;
        while (block.used < threads_.block_bytes && block.ends.size() < threads_.block_pieces) {
            if (!data.read_line(block.text.get() + block.used, MAX_READ_CHARS)) return false;
            block.used += data.stored_length();
            block.ends.push_back(static_cast<std::uint32_t>(block.used));
        }
        return true;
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
            worker.validate(*block);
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

}  // namespace

bool validate_in_blocks(Run& run, const LineThreads& threads, RunRoad& road) {
    const bool progress_unbuffered = !run.settings.quiet && run.console.out.is_terminal();
    Pipeline pipeline(run, threads);
    pipeline.start();
    while (Block* block = pipeline.next_made()) {
        if (needs_run_road(run, *block)) {
            if (!take_on_run_road(run, *block, road)) return false;
        } else {
            put_made_block(run, *block, progress_unbuffered);
        }
        pipeline.put_out(*block);
    }
    return true;
}

#else

bool validate_in_blocks(Run&, const LineThreads&, RunRoad&) { return true; }

#endif

}  // namespace kavlo

// The console: standard output and standard error. Each is written through one
// ConsoleStream, which the run owns and hands to whatever speaks there, so that all the
// run says on a stream goes out in the order it was said, whoever says it.
//
// A stream writes through the C library to the process's own stream, which buffers
// standard output as a terminal or a pipe needs and standard error not at all, so the
// bytes reach each when they always have. Captured, it keeps them in memory instead,
// where a test reads them (or a worker that must hand its text on later).
//
// Automated mode's error lines are built in an OutputFile's buffer for speed; that file
// is attached to standard error's stream, and the stream hands what it holds over
// before each message of its own.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace kavlo {

class OutputFile;

class ConsoleStream {
public:
    // `stream` is stdout or stderr; `name` is what the fault-injection hook is told of
    // the lines attached to it.
    ConsoleStream(std::FILE* stream, const char* name) : stream_(stream), direct_(stream), name_(name) {}
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;
    ~ConsoleStream();

    // From now on the bytes are kept in memory, not written to the process's stream.
    void capture() {
        captured_ = true;
        direct_ = nullptr;
    }
    const std::string& captured() const { return memory_; }
    // What was captured, into `into`, whose old bytes go; the capture starts afresh.
    void take_captured(std::string& into) {
        into.clear();
        into.swap(memory_);
    }
    const char* name() const { return name_; }
    // True when the bytes reach a terminal, which shows them only once flushed.
    bool is_terminal() const;
    // True when a person reads the bytes at a terminal (never when they are captured).
    bool read_at_terminal() const;

    // A message: printf of the format (data is never the format), or a text as it
    // stands. The attached lines go out first; a loss of them not yet reported throws
    // OutputLost before the message is said.
    void printf(const char* format, ...) KAVLO_PRINTF_FORMAT(2, 3);
    void vprintf(const char* format, std::va_list args);
    void put(std::string_view text) {
        if (lines_ != nullptr) hand_over_lines();
        write(text.data(), text.size());
    }
    // One character (a progress mark), for every line of a person's run.
    void put(char c) {
        if (direct_ != nullptr) std::fputc(c, direct_);
        else put(std::string_view(&c, 1));
    }
    // The attached lines, then what the C library holds, handed to the stream; a loss
    // of the lines throws OutputLost, as their own flush() does.
    void flush();
    // The same, and whether every write to the stream since the start succeeded (the
    // C library remembers a failed one): throws OutputLost naming `shown_as` when not.
    // A captured stream loses nothing.
    void check(const std::string& shown_as);

private:
    friend class OutputFile;
    // For the OutputFile whose lines go to this stream: its blocks and its flush, false
    // when they fail.
    bool write(const char* bytes, std::size_t n);
    bool flush_stream();
    void attach(OutputFile* lines) {
        lines_ = lines;
        direct_ = captured_ || lines_ != nullptr ? nullptr : stream_;
    }
    void hand_over_lines();

    std::FILE* stream_;
    std::FILE* direct_;  // the stream, while nothing is captured or attached
    const char* name_;
    bool captured_ = false;
    std::string memory_;
    OutputFile* lines_ = nullptr;
};

// Both streams of the run's console.
struct Console {
    ConsoleStream out{stdout, "standard output"};
    ConsoleStream err{stderr, "standard error"};

    // Both kept in memory from now on.
    void capture() {
        out.capture();
        err.capture();
    }
};

}  // namespace kavlo

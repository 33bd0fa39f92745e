/*
 * Gathers output in one buffer and hands it on in blocks to an owned C stream, a borrowed console
 * stream or a string in memory. Bytes come in through the put functions, printf() or a
 * LineBuilder's cursor, and drain() sends them through write_block() to write_out(), which picks
 * the target. lose() notes a failure and report_loss() throws it separately, so paths that must
 * not throw OutputLost can share the writing code.
 */
#include "common/output_file.h"

#include <cstdarg>
#include <utility>
#include <vector>

#include "common/faults.h"

namespace kavlo {

namespace {

// Enough for the longest line the program builds with printf; only a text longer
// than this (a very long file name, say) takes the heap.
constexpr std::size_t FORMAT_BUFFER_SIZE = 2048;

}  // namespace

bool OutputFile::open(const std::string& name, std::string shown_as) {
    // The earlier output is ended before name_ changes, because its last write and close still
    // tell the hook the old name.
    abandon();
    if (!buffer_) buffer_.reset(new char[BUFFER_SIZE]);
    name_ = name;
    shown_as_ = std::move(shown_as);
    return take_stream(std::fopen(name.c_str(), "wb"));
}

// Everything that may take memory is done before the file is made, so that a file made
// is always one this object holds.
bool OutputFile::open_new(const std::string& name) {
    abandon();
    if (!buffer_) buffer_.reset(new char[BUFFER_SIZE]);
    name_ = name;
    shown_as_ = name;
    return take_stream(create_new_file(name));
}

bool OutputFile::take_stream(std::FILE* stream) {
    stream_ = stream;
    if (stream_ == nullptr) return false;
    // The file is written in whole blocks from our own buffer.
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    open_ = owned_ = crlf_ = true;
    lost_ = unreported_ = false;
    return true;
}

void OutputFile::attach_console(ConsoleStream& console) {
    abandon();
    if (!buffer_) buffer_.reset(new char[BUFFER_SIZE]);
    name_ = console.name();
    shown_as_.clear();
    stream_ = console.stream_;
    console_ = &console;
    console.attach(this);
    open_ = true;
    owned_ = crlf_ = false;
    lost_ = unreported_ = false;
}

void OutputFile::open_memory(std::string& memory, bool crlf) {
    abandon();
    if (!buffer_) buffer_.reset(new char[BUFFER_SIZE]);
    name_.clear();
    shown_as_.clear();
    memory_ = &memory;
    open_ = true;
    crlf_ = crlf;
    owned_ = lost_ = unreported_ = false;
}

bool OutputFile::step_allowed() const {
    return memory_ != nullptr || write_fault_hook == nullptr || write_fault_hook(name_);
}

void OutputFile::lose() {
    // Only the first failure sets unreported_: a later one, such as a close after a failed write,
    // must not raise it again once the loss has been thrown.
    if (lost_) return;
    lost_ = unreported_ = true;
}

void OutputFile::report_loss() {
    if (!unreported_) return;
    // Cleared before the throw, so a close() or flush() after the exception is caught does not
    // throw the same loss again.
    unreported_ = false;
    throw OutputLost{shown_as_};
}

// Nothing is written after a loss: a file with a gap in it would look whole.
bool OutputFile::write_block(const char* bytes, std::size_t n) {
    if (lost_) return false;
    if (!step_allowed() || !write_out(bytes, n)) {
        lose();
        return false;
    }
    return true;
}

bool OutputFile::write_out(const char* bytes, std::size_t n) {
    if (memory_ != nullptr) {
        memory_->append(bytes, n);
        return true;
    }
    return console_ != nullptr ? console_->write(bytes, n) : std::fwrite(bytes, 1, n, stream_) == n;
}

void OutputFile::drain() {
    if (used_ == 0 || !open_) return;
    write_block(buffer_.get(), used_);
    // The buffer is emptied even when the write failed, so callers find room again; the loss waits
    // for report_loss().
    used_ = 0;
}

bool OutputFile::flush_stream() {
    if (memory_ != nullptr) return true;
    return console_ != nullptr ? console_->flush_stream() : std::fflush(stream_) == 0;
}

void OutputFile::flush() {
    if (!open_) return;
    drain();
    if (!lost_ && (!step_allowed() || !flush_stream())) lose();
    report_loss();
}

void OutputFile::sync() {
    if (stream_ == nullptr) return;
    drain();
    const bool on_disk = lost_ || (step_allowed() && (console_ != nullptr ? flush_stream() : flush_to_disk(stream_)));
    if (!on_disk) lose();
    report_loss();
}

void OutputFile::finish_close() {
    if (!open_) return;
    drain();
    if (owned_) {
        // The stream is closed whatever the outcome.
        bool allowed = lost_ || step_allowed();
        // fclose() stands first in the condition, so that a refusal by the hook cannot skip it.
        if (std::fclose(stream_) != 0 || !allowed) lose();
    } else if (!lost_ && (!step_allowed() || !flush_stream())) {
        lose();
    }
    if (console_ != nullptr) console_->attach(nullptr);
    stream_ = nullptr;
    console_ = nullptr;
    memory_ = nullptr;
    open_ = owned_ = crlf_ = false;
}

void OutputFile::close() {
    finish_close();
    report_loss();
}

void OutputFile::abandon() {
    finish_close();
    unreported_ = false;
}

void OutputFile::write_large(const char* bytes, std::size_t n) {
    // What is buffered goes first, to keep the bytes in order. With 16000 of 16384 bytes used, a
    // text of 1000 finds only 384 free: the 16000 are written and the 1000 start the empty buffer.
    drain();
    if (n <= BUFFER_SIZE) {
        std::memcpy(buffer_.get(), bytes, n);
        used_ = n;
    } else {
        write_block(bytes, n);
    }
}

void OutputFile::put_large(const char* bytes, std::size_t n) {
    write_large(bytes, n);
    report_loss();
}

void OutputFile::put_translated(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        put_bytes(text.data() + start, i - start);
        put_bytes("\r\n", 2);
        start = i + 1;
    }
    put_bytes(text.data() + start, text.size() - start);
}

// Room after a drain, or scratch room.
char* OutputFile::room_elsewhere(std::size_t room) {
    if (!buffer_ || !open_ || room > BUFFER_SIZE) {
        // Scratch room: a closed file, or a piece larger than the buffer (which then
        // goes out through keep() as a large write).
        scratch_.resize(room);
        in_scratch_ = true;
        return scratch_.data();
    }
    if (room > BUFFER_SIZE - used_) {
        drain();
        report_loss();
    }
    in_scratch_ = false;
    return buffer_.get() + used_;
}

void OutputFile::keep(char* end) {
    if (in_scratch_) {
        const std::size_t n = static_cast<std::size_t>(end - scratch_.data());
        in_scratch_ = false;
        if (open_ && n > 0) write_large(scratch_.data(), n);
        return;
    }
    // used_ is set from the cursor, not added to, so bytes put into the file between room_for()
    // and keep() would be overwritten or miscounted: no other writes may come while a LineBuilder
    // is at work on it.
    used_ = static_cast<std::size_t>(end - buffer_.get());
}

void LineBuilder::spill(std::size_t n) {
    out_.keep(p_);
    // Asking for at least ROOM keeps short pieces from spilling one by one: with 1000 of 1024
    // bytes built, a piece of 100 keeps the 1000 and gets 1024 fresh bytes, not 100.
    const std::size_t room = n > ROOM ? n : ROOM;
    p_ = out_.room_for(room);
    end_ = p_ + room;
}

LineBuilder& LineBuilder::translated_lines(std::string_view t) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\n') continue;
        text(t.substr(start, i - start));
        end_line();
        start = i + 1;
    }
    return text(t.substr(start));
}

void OutputFile::printf(const char* format, ...) {
    if (!open_) return;
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // The first vsnprintf() uses up args, so a second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // n leaves out the terminator: 2047 characters fit in the 2048 bytes, while 2048 take a heap
    // buffer of 2049. A negative n, a formatting error, writes nothing.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        put(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        put(std::string_view(big.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
}

}  // namespace kavlo

// Output files, filled through a buffer of their own and written in large blocks.
// Files the program writes end every line with CR LF whatever the platform: they are
// opened in binary mode and each "\n" written becomes "\r\n" here, as a text-mode
// stream would do on the collection's home platform. Lines written to a console
// stream (standard error in automated mode) keep their plain "\n".
//
// Lines are built either with printf (rare lines) or piece by piece in place with a
// LineBuilder, whose pieces write exactly what the printf conversions named beside
// them would write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/platform.h"

namespace kavlo {

// A write, flush or close that fails loses the file: nothing more is written to it,
// and the loss is thrown as OutputLost once, from the first call after it that may
// throw (every call but the ones a LineBuilder's destructor makes). close() and
// flush() report a loss not yet thrown, so none passes unseen.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    // Creates or empties the file; false when it cannot be opened. A loss names the
    // file as shown_as (by default its name).
    bool open(const std::string& name) { return open(name, name); }
    bool open(const std::string& name, std::string shown_as);
    // Creates the file only where nothing of its name is (create_new_file); false
    // when anything is, or the file cannot be made.
    bool open_new(const std::string& name);
    // Writes to a console stream without changing its line ends, which hands what is
    // buffered here over before each message of its own; the hook is told the
    // stream's name. A loss names no file. Detached when closed.
    void attach_console(ConsoleStream& console);
    // Writes into `memory` what the file or console stream whose line ends are
    // `crlf`'s would be given, for a worker whose bytes go out later; never lost, and
    // the hook is not asked. Detached when closed.
    void open_memory(std::string& memory, bool crlf);
    // Writes what is buffered and closes the file (a console stream stays open);
    // throws OutputLost when anything written to it was lost.
    void close();
    // The same, after a run has already failed: never throws.
    void abandon();
    bool is_open() const { return open_; }
    // Hands what is buffered to the stream and flushes it; throws OutputLost as close().
    void flush();
    // The same, and has the system put the file on the disk (flush_to_disk).
    void sync();

    // printf into the file. Data must never be passed as the format.
    void printf(const char* format, ...) KAVLO_PRINTF_FORMAT(2, 3);

    // "%s": the text as it stands.
    void put(std::string_view text) {
        if (crlf_ && std::memchr(text.data(), '\n', text.size()) != nullptr) {
            put_translated(text);
            return;
        }
        put_bytes(text.data(), text.size());
    }
    void put(char c) {
        if (c == '\n') newline();
        else put_bytes(&c, 1);
    }
    void newline() { crlf_ ? put_bytes("\r\n", 2) : put_bytes("\n", 1); }
    // Bytes already in the file's form, as one open in memory (open_memory) was given them.
    void put_made(std::string_view bytes) { put_bytes(bytes.data(), bytes.size()); }
    // True once a write, flush or close of this file has failed.
    bool failed() const { return lost_; }
    bool crlf() const { return crlf_; }
    const std::string& name() const { return name_; }

private:
    friend class LineBuilder;
    friend class ConsoleStream;
    // Room in the buffer for at least `room` bytes, written from the returned place
    // on; keep() takes what was written up to `end`. A closed file gets scratch room
    // whose bytes are dropped. keep() never throws: a LineBuilder calls it from its
    // destructor.
    char* room_for(std::size_t room) {
        if (buffer_ && open_ && room <= BUFFER_SIZE - used_) {
            in_scratch_ = false;
            return buffer_.get() + used_;
        }
        return room_elsewhere(room);
    }
    char* room_elsewhere(std::size_t room);
    void keep(char* end);

    static constexpr std::size_t BUFFER_SIZE = 16 * 1024;

    // After a loss the buffer still takes bytes, but they are never written.
    void put_bytes(const char* bytes, std::size_t n) {
        if (!open_) return;
        if (n > BUFFER_SIZE - used_) {
            put_large(bytes, n);
            return;
        }
        std::memcpy(buffer_.get() + used_, bytes, n);
        used_ += n;
    }
    void put_large(const char* bytes, std::size_t n);
    void write_large(const char* bytes, std::size_t n);
    void put_translated(std::string_view text);
    void drain();
    bool write_block(const char* bytes, std::size_t n);
    bool write_out(const char* bytes, std::size_t n);
    bool step_allowed() const;
    void lose();
    void report_loss();
    void finish_close();
    bool flush_stream();
    bool take_stream(std::FILE* stream);
    // What is buffered handed to the console before a message of its own; throws
    // OutputLost as flush().
    void hand_over() {
        drain();
        report_loss();
    }

    bool open_ = false;
    std::FILE* stream_ = nullptr;
    ConsoleStream* console_ = nullptr;  // when attached to one
    std::string* memory_ = nullptr;     // when open in memory
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool owned_ = false;
    bool crlf_ = false;
    bool lost_ = false;        // a write, flush or close failed
    bool unreported_ = false;  // ... and OutputLost has not been thrown for it yet
    std::string name_;
    std::string shown_as_;
    std::vector<char> scratch_;
    bool in_scratch_ = false;
};

// Pieces of a line written at a cursor, each returning the cursor after it; the
// caller has made room. A cursor in a local variable stays in a register, where
// one in an object would be reloaded after every byte stored.
namespace line_piece {

inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Short texts (keys, names, codes) copied without a library call.
inline char* text(char* to, std::string_view t) {
    const char* from = t.data();
    const std::size_t n = t.size();
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n > 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
    return to + n;
}

inline char* repeated(char* to, char c, std::size_t count) {
    if (count <= 16) {
        // Two overlapping words, for the short runs of padding most lines have.
        const std::uint64_t word = static_cast<unsigned char>(c) * 0x0101010101010101ull;
        if (count >= 8) {
            std::memcpy(to, &word, 8);
            std::memcpy(to + count - 8, &word, 8);
        } else {
            for (std::size_t i = 0; i < count; ++i) to[i] = c;
        }
    } else {
        std::memset(to, c, count);
    }
    return to + count;
}

// "%0<width>u", "%0<width>lu": the digits made from the last back, two at a time.
inline char* number(char* to, std::uint64_t value, unsigned width) {
    char digits[20];
    char* q = digits + sizeof digits;
    while (value >= 100) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * value, 2);
    } else {
        *--q = static_cast<char>('0' + value);
    }
    const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - q);
    if (n < width) to = repeated(to, '0', width - n);
    return text(to, std::string_view(q, n));
}

// "%-<width>s"
inline char* left(char* to, std::string_view t, std::size_t width) {
    to = text(to, t);
    return t.size() < width ? repeated(to, ' ', width - t.size()) : to;
}

// The most a number takes.
constexpr std::size_t NUMBER_ROOM = 20;

}  // namespace line_piece

// A line built in place in a file's buffer, piece by piece, each piece writing what
// the printf conversion named beside it would write. Pieces are copied as they
// stand: texts from the data line never hold a line end; translated() is for the
// texts that may.
class LineBuilder {
public:
    explicit LineBuilder(OutputFile& out) : out_(out), p_(out.room_for(ROOM)), end_(p_ + ROOM) {}
    LineBuilder(const LineBuilder&) = delete;
    LineBuilder& operator=(const LineBuilder&) = delete;
    ~LineBuilder() { out_.keep(p_); }

    // "%s"
    LineBuilder& text(std::string_view t) {
        room(t.size());
        p_ = line_piece::text(p_, t);
        return *this;
    }
    LineBuilder& character(char c) {
        room(1);
        *p_++ = c;
        return *this;
    }
    // "%-<width>s"
    LineBuilder& left(std::string_view t, std::size_t width) {
        room(t.size() > width ? t.size() : width);
        p_ = line_piece::left(p_, t, width);
        return *this;
    }
    // "%<width>s"
    LineBuilder& right(std::string_view t, std::size_t width) {
        if (t.size() < width) repeated(' ', width - t.size());
        return text(t);
    }
    // "%0<width>u", "%0<width>lu"
    LineBuilder& number(std::uint64_t value, unsigned width) {
        room(line_piece::NUMBER_ROOM + width);
        p_ = line_piece::number(p_, value, width);
        return *this;
    }
    LineBuilder& repeated(char c, std::size_t count) {
        room(count);
        p_ = line_piece::repeated(p_, c, count);
        return *this;
    }
    // Room for `n` bytes written at the returned cursor by line_piece; done() takes
    // the cursor after them.
    char* cursor(std::size_t n) {
        room(n);
        return p_;
    }
    LineBuilder& done(char* cursor) {
        p_ = cursor;
        return *this;
    }
    // "%s" of a text whose line ends become the file's own. Most texts have none.
    LineBuilder& translated(std::string_view t) {
        if (t.empty() || std::memchr(t.data(), '\n', t.size()) == nullptr) return text(t);
        return translated_lines(t);
    }
    // The file's line end.
    LineBuilder& end_line() {
        return out_.crlf() ? text("\r\n") : character('\n');
    }

private:
    static constexpr std::size_t ROOM = 1024;
    void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) spill(n);
    }
    // Keeps what is built and takes fresh room, for a line longer than ROOM.
    void spill(std::size_t n);
    LineBuilder& translated_lines(std::string_view t);

    OutputFile& out_;
    char* p_;
    char* end_;
};

}  // namespace kavlo

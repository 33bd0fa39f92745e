// Output files, filled through a buffer of their own and written in large blocks.
// Files the program writes end every line with CR LF whatever the platform: they are
// opened in binary mode and each "\n" written becomes "\r\n" here, as a text-mode
// stream would do on the collection's home platform. A console stream (standard
// error in automated mode) keeps its plain "\n".
//
// Lines are built either with printf (rare lines) or piece by piece with the
// fixed-width helpers below, which write exactly what the printf conversions named
// beside them would write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace kavlo {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { close(); }

    // Creates or empties the file; false when it cannot be opened.
    bool open(const std::string& name);
    // Writes to a console stream (stdout or stderr) without changing its line ends.
    void attach_console(std::FILE* stream);
    // Writes what is buffered and closes the file (a console stream stays open).
    void close();
    bool is_open() const { return stream_ != nullptr; }
    // Hands what is buffered to the stream and flushes it.
    void flush();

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
    // "%-<width>s": the text, then spaces up to the width.
    void put_left(std::string_view text, std::size_t width) {
        put(text);
        if (text.size() < width) put_repeated(' ', width - text.size());
    }
    // "%<width>s": spaces up to the width, then the text.
    void put_right(std::string_view text, std::size_t width) {
        if (text.size() < width) put_repeated(' ', width - text.size());
        put(text);
    }
    // "%0<width>u" and "%0<width>lu": at least `width` digits, leading zeros.
    void put_number(std::uint64_t value, unsigned width);
    // `count` copies of c (never a line end).
    void put_repeated(char c, std::size_t count);

    // True once a write, flush or close of this file has failed.
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t BUFFER_SIZE = 32 * 1024;

    void put_bytes(const char* bytes, std::size_t n) {
        if (stream_ == nullptr) return;
        if (n > BUFFER_SIZE - used_) {
            put_large(bytes, n);
            return;
        }
        std::memcpy(buffer_.get() + used_, bytes, n);
        used_ += n;
    }
    void put_large(const char* bytes, std::size_t n);
    void put_translated(std::string_view text);
    void drain();

    std::FILE* stream_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool owned_ = false;
    bool crlf_ = false;
    bool failed_ = false;
};

}  // namespace kavlo

/*
 * Writes text to one stdio stream at a time, either a file it opened and will close, or a borrowed
 * console stream that it only flushes. printf formats and hands the result to write, which changes
 * line ends for owned files. Without a stream, output calls do nothing.
 */
#include "run/output_file.h"

#include <cstdarg>
#include <vector>

namespace kavlo {

bool OutputFile::open(const std::string& name) {
    close();
    stream_ = std::fopen(name.c_str(), "wb");
    owned_ = crlf_ = stream_ != nullptr;
    return stream_ != nullptr;
}

void OutputFile::attach_console(std::FILE* stream) {
    close();
    stream_ = stream;
    owned_ = crlf_ = false;
}

void OutputFile::close() {
    if (stream_ && owned_) std::fclose(stream_);
    else if (stream_) std::fflush(stream_);
    stream_ = nullptr;
    owned_ = crlf_ = false;
}

void OutputFile::flush() {
    if (stream_) std::fflush(stream_);
}

void OutputFile::write(const char* text, std::size_t length) {
    if (!stream_) return;
    if (!crlf_) {
        std::fwrite(text, 1, length, stream_);
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '\n') continue;
        // For "a\nb" this writes "a", then CR LF follows, and the call after the loop writes "b".
        std::fwrite(text + start, 1, i - start, stream_);
        std::fwrite("\r\n", 1, 2, stream_);
        start = i + 1;
    }
    std::fwrite(text + start, 1, length - start, stream_);
}

// Formats into a fixed buffer, so the per-line path allocates nothing; only a text
// longer than the buffer (a very long file name, say) takes the heap.
void OutputFile::printf(const char* format, ...) {
    if (!stream_) return;
    static char buffer[8192];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs a copy made beforehand.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // n leaves out the final null, so 8191 characters still fit and 8192 go to the heap.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        write(buffer, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        write(big.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
}

}  // namespace kavlo

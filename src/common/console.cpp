#include "common/console.h"

#include <vector>

#include "common/faults.h"
#include "common/output_file.h"

namespace kavlo {

// The attached lines outlive their stream nowhere: what they hold goes out now.
ConsoleStream::~ConsoleStream() {
    if (lines_ != nullptr) lines_->abandon();
}

bool ConsoleStream::is_terminal() const { return !captured_ && kavlo::is_terminal(stream_); }
bool ConsoleStream::read_at_terminal() const { return !captured_ && kavlo::person_at_terminal(stream_); }

void ConsoleStream::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void ConsoleStream::vprintf(const char* format, std::va_list args) {
    if (lines_ != nullptr) hand_over_lines();
    if (!captured_) {
        std::vfprintf(stream_, format, args);
        return;
    }
    char buffer[1024];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        memory_.append(buffer, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        memory_.append(big.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
}

void ConsoleStream::flush() {
    if (lines_ != nullptr) lines_->flush();
    else flush_stream();
}

// The fault-injection hook is asked once, for the check itself. A loss is reported
// once: the stream's memory of it is cleared as it is thrown.
void ConsoleStream::check(const std::string& shown_as) {
    flush();
    if (captured_) return;
    const bool allowed = write_fault_hook == nullptr || write_fault_hook(name_);
    if (allowed && std::fflush(stream_) == 0 && !std::ferror(stream_)) return;
    std::clearerr(stream_);
    throw OutputLost{shown_as};
}

bool ConsoleStream::write(const char* bytes, std::size_t n) {
    if (captured_) {
        memory_.append(bytes, n);
        return true;
    }
    return std::fwrite(bytes, 1, n, stream_) == n;
}

bool ConsoleStream::flush_stream() { return captured_ || std::fflush(stream_) == 0; }

void ConsoleStream::hand_over_lines() { lines_->hand_over(); }

}  // namespace kavlo

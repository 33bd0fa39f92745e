#include "common/line_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/faults.h"

namespace kavlo {

// The first block is read at once: a file that cannot be read (a directory, which
// some systems open for reading all the same) counts as one that cannot be opened.
bool LineReader::open(const std::string& name) {
    close();
    if (buffer_.empty()) buffer_.resize(BUFFER_SIZE);
    name_ = name;
    file_ = std::fopen(name.c_str(), "rb");
    if (file_ == nullptr) return false;
    fill();
    if (failed_) {
        close();
        return false;
    }
    return true;
}

void LineReader::open_memory(const char* bytes, std::size_t n, bool fails_at_end) {
    close();
    memory_ = bytes;
    memory_size_ = n;
    memory_fails_ = fails_at_end;
    bytes_ = bytes;
}

void LineReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    bytes_ = memory_ = nullptr;
    memory_size_ = 0;
    base_ = 0;
    pos_ = end_ = stored_ = 0;
    failed_ = false;
}

void LineReader::rewind() {
    if (file_ == nullptr || failed_) return;
    std::rewind(file_);
    base_ = 0;
    pos_ = end_ = 0;
}

void LineReader::seek(std::uint64_t offset) {
    if (file_ == nullptr || failed_) return;
    if (offset > static_cast<std::uint64_t>(LONG_MAX) || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        failed_ = true;
        return;
    }
    base_ = offset;
    pos_ = end_ = 0;
}

// A failed read ends the reading for good: what it may have delivered is dropped.
// Memory is given whole at the first fill.
bool LineReader::fill() {
    base_ += end_;
    pos_ = end_ = 0;
    if (bytes_ != nullptr && file_ == nullptr) {
        if (memory_ == nullptr) {
            failed_ = failed_ || memory_fails_;
            return false;
        }
        end_ = memory_size_;
        memory_ = nullptr;
        if (end_ == 0) failed_ = memory_fails_;
        return end_ > 0;
    }
    if (file_ == nullptr || failed_) return false;
    if (!read_allowed(name_)) {
        failed_ = true;
        return false;
    }
    bytes_ = buffer_.data();
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (std::ferror(file_)) {
        failed_ = true;
        return false;
    }
    end_ = got;
    return end_ > 0;
}

std::size_t LineReader::pieces_in(const char* bytes, std::size_t n, std::size_t max_chars, After after) {
    if (n == 0) return 0;
    std::size_t pieces = 0, start = 0;
    while (const void* found = std::memchr(bytes + start, '\n', n - start)) {
        const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        std::size_t chars = lf - start + 1;
        if (lf > start && bytes[lf - 1] == '\r') --chars;
        pieces += (chars + max_chars - 1) / max_chars;
        start = lf + 1;
    }
    // The rest has no line feed: each of its bytes is a character, a last CR too, but
    // a failed read reading the LF that may follow it drops its piece.
    const std::size_t rest = n - start;
    if (after == After::end_of_file) return pieces + (rest + max_chars - 1) / max_chars;
    pieces += rest / max_chars;
    if (after == After::failed_read && rest != 0 && rest % max_chars == 0 && bytes[n - 1] == '\r') --pieces;
    return pieces;
}

// A block of the file is read straight into `out` where it has room for a whole
// one, else through the buffer; each as fill() reads it: the hook is asked before it,
// and a failed read delivers nothing and ends the reading for good.
std::size_t LineReader::read_raw(char* out, std::size_t room) {
    std::size_t given = 0;
    for (;;) {
        const std::size_t n = std::min(end_ - pos_, room - given);
        if (n != 0) std::memcpy(out + given, bytes_ + pos_, n);
        pos_ += n;
        given += n;
        if (given == room) break;
        if (file_ == nullptr || room - given < buffer_.size()) {
            if (!fill()) break;
            continue;
        }
        base_ += end_;
        pos_ = end_ = 0;
        if (failed_) break;
        if (!read_allowed(name_)) {
            failed_ = true;
            break;
        }
        const std::size_t got = std::fread(out + given, 1, buffer_.size(), file_);
        if (std::ferror(file_)) {
            failed_ = true;
            break;
        }
        base_ += got;
        given += got;
        if (got < buffer_.size()) break;
    }
    return given;
}

// Consumes the LF that follows a CR already taken, refilling the buffer when the CR
// was its last byte.
bool LineReader::lf_follows() {
    if (pos_ == end_ && !fill()) return false;
    if (bytes_[pos_] != '\n') return false;
    ++pos_;
    return true;
}

// Copies spans between line ends and carriage returns with memchr/memcpy rather than
// byte by byte: this reads the whole data file. Unless NUL bytes are kept, bytes after
// a NUL still count toward the piece and are consumed, but are not stored, so nothing
// the caller's text reading never sees is taken as part of the line.
bool LineReader::read_line(char* out, std::size_t max_chars) {
    std::size_t count = 0;      // characters of the piece, a CR LF counting as one
    std::size_t stored = 0;     // characters written to out, up to the first NUL
    bool cut = false;           // a NUL has been met
    auto store = [&](const char* from, std::size_t n) {
        if (keep_nul_) {
            std::memcpy(out + stored, from, n);
            stored += n;
            return;
        }
        if (cut) return;
        const void* nul = std::memchr(from, '\0', n);
        std::size_t keep = nul ? static_cast<const char*>(nul) - from : n;
        std::memcpy(out + stored, from, keep);
        stored += keep;
        cut = nul != nullptr;
    };
    while (count < max_chars) {
        if (pos_ == end_ && !fill()) break;
        const char* span = bytes_ + pos_;
        std::size_t n = std::min(end_ - pos_, max_chars - count);
        const void* lf = std::memchr(span, '\n', n);
        std::size_t length = lf ? static_cast<const char*>(lf) - span + 1 : n;
        const void* cr = std::memchr(span, '\r', length);
        if (cr) length = static_cast<const char*>(cr) - span;
        store(span, length);
        count += length;
        pos_ += length;
        if (cr) {
            ++pos_;
            bool line_end = lf_follows();
            store(line_end ? "\n" : "\r", 1);
            ++count;
            if (line_end) break;
        } else if (lf) {
            break;
        }
    }
    out[stored] = '\0';
    stored_ = stored;
    // A piece cut short by a failed read is no line: the caller sees the failure.
    return count > 0 && !failed_;
}

}  // namespace kavlo

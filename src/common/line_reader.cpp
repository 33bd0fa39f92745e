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

void LineReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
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
bool LineReader::fill() {
    base_ += end_;
    pos_ = end_ = 0;
    if (file_ == nullptr || failed_) return false;
    if (!read_allowed(name_)) {
        failed_ = true;
        return false;
    }
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (std::ferror(file_)) {
        failed_ = true;
        return false;
    }
    end_ = got;
    return end_ > 0;
}

// Consumes the LF that follows a CR already taken, refilling the buffer when the CR
// was its last byte.
bool LineReader::lf_follows() {
    if (pos_ == end_ && !fill()) return false;
    if (buffer_[pos_] != '\n') return false;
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
        const char* span = buffer_.data() + pos_;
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

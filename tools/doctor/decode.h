// The file's encoding, from its first bytes, and the text the checks read: a byte-order
// mark taken off, UTF-16 and UTF-32 turned into UTF-8; other bytes pass unchanged.
#pragma once
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>
#include <cstdint>
#include <string>
#include <string_view>

#include "tally.h"
#include "tool_files.h"

namespace kavlo::doctor {

// How many first bytes detect_encoding() looks at (fewer when the file is shorter).
constexpr std::size_t DETECT_BYTES = 512;
// Files are read in pieces of this many bytes.
constexpr std::size_t READ_BYTES = 1 << 20;

// A mark decides; without one, UTF-16 or UTF-32 of mostly ASCII text shows as zero
// bytes in the high places of its units. A file without zero bytes is plain.
Encoding detect_encoding(std::string_view head);
// The length of the mark that starts a file of that encoding (0 without one).
std::size_t mark_length(Encoding e);

// Decodes UTF-16 or UTF-32 a piece at a time: a unit cut at the end of one piece is
// finished by the next. A unit that is no character (a lone surrogate, a value past
// U+10FFFF) becomes U+FFFD and is counted.
class WideDecoder {
public:
    explicit WideDecoder(Encoding e);
    void decode(std::string_view bytes, std::string& out);
    // The end of the file: a cut unit is no character.
    void finish(std::string& out);
    std::uint64_t invalid() const { return invalid_; }

private:
    std::uint32_t value_of(const unsigned char* bytes) const;
    void put(std::uint32_t code_point, std::string& out);
    void unit(std::uint32_t value, std::string& out);

    unsigned unit_bytes_;
    bool big_endian_;
    unsigned char partial_[4] = {};
    unsigned have_ = 0;
    std::uint32_t high_surrogate_ = 0;
    std::uint64_t invalid_ = 0;
};

// Appends code_point as UTF-8.
void append_utf8(std::uint32_t code_point, std::string& out);

// A file's bytes, a piece at a time, as text: the encoding is found in the first
// piece, a mark is taken off, wide text decoded. on_text(std::string_view) gets the
// text; a piece of plain text is passed on as it is, not copied.
class Decoding {
public:
    template <class OnText>
    void bytes(std::string_view piece, OnText&& on_text) {
        if (first_) {
            first_ = false;
            encoding_ = detect_encoding(piece);
            piece.remove_prefix(std::min(piece.size(), mark_length(encoding_)));
            if (is_wide(encoding_)) wide_ = std::make_unique<WideDecoder>(encoding_);
        }
        if (!wide_) return on_text(piece);
        decoded_.clear();
        wide_->decode(piece, decoded_);
        on_text(std::string_view(decoded_));
    }
    template <class OnText>
    void finish(OnText&& on_text) {
        if (!wide_) return;
        decoded_.clear();
        wide_->finish(decoded_);
        on_text(std::string_view(decoded_));
    }
    Encoding encoding() const { return encoding_; }
    bool invalid() const { return wide_ && wide_->invalid() != 0; }

private:
    bool first_ = true;
    Encoding encoding_ = Encoding::plain;
    std::unique_ptr<WideDecoder> wide_;
    std::string decoded_;
};

// Reads a file a megabyte at a time into on_piece(std::string_view), an empty file as
// one empty piece; false when it cannot be opened or a read fails. It is read as the
// tools read every input: only a regular file (a device or a FIFO would hold the
// command forever), no further than the size it had when it was opened, whatever
// characters its name holds.
template <class OnPiece>
bool read_file(const std::filesystem::path& path, OnPiece&& on_piece) {
    tools::InputFile file;
    std::string problem;
    if (!file.open(path, problem)) return false;
    std::vector<char> buffer(READ_BYTES);
    bool any = false;
    while (std::size_t n = file.read(buffer.data(), buffer.size())) {
        any = true;
        on_piece(std::string_view(buffer.data(), n));
    }
    if (file.failed()) return false;
    if (!any) on_piece(std::string_view());
    return true;
}

}  // namespace kavlo::doctor

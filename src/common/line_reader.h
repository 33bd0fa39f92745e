// Line-at-a-time reading with the rules of a text-mode read: a CR before a LF
// belongs to the line end (it is delivered as the LF alone and does not count), and
// one read takes at most a fixed number of characters, the LF included, so that a
// longer line arrives in pieces. Used for the data file, the reference lists, the
// long rule texts and profile files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kavlo {

class LineReader {
public:
    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { close(); }

    // False when the file cannot be opened or its first block cannot be read.
    bool open(const std::string& name);
    // Reads `n` bytes in memory as a file of them would be read (nothing is copied:
    // they must outlive the reading). With `fails_at_end` the reading ends as a read
    // that fails there ends: a piece that runs into the end is no piece, and failed()
    // tells. The fault-injection hook is not asked.
    void open_memory(const char* bytes, std::size_t n, bool fails_at_end);
    void close();
    bool is_open() const { return file_ != nullptr || bytes_ != nullptr; }
    void rewind();
    // Where the next read starts, in bytes from the start of the file, and a jump
    // back there.
    std::uint64_t offset() const { return base_ + pos_; }
    void seek(std::uint64_t offset);

    // Reads the next piece of at most max_chars characters into out (which holds at
    // least max_chars + 1 bytes) and terminates it; the LF, when read, is stored.
    // Returns false at end of file when nothing was read, and when a read fails
    // (then failed() tells). Like a C text read, the text ends at the first NUL byte,
    // unless NUL bytes are kept.
    bool read_line(char* out, std::size_t max_chars);
    // The file's next bytes as they stand, up to `room` of them, into out; returns how
    // many, fewer than `room` only at the end of the file or when a read fails. Read in
    // the same blocks as read_line reads, so a read fails where it would fail there.
    std::size_t read_raw(char* out, std::size_t room);
    // How many pieces read_line makes of `n` bytes that begin where a piece begins:
    // each line, its line end (LF, or CR LF, one character) included, is pieces of
    // max_chars characters and a last shorter one. After the bytes the file goes on
    // (they end in a line feed, or in a whole piece of a line without one), ends, or
    // fails to be read, which drops the piece it cuts short. A CR counts as a character
    // unless a line feed follows it.
    enum class After { more, end_of_file, failed_read };
    static std::size_t pieces_in(const char* bytes, std::size_t n, std::size_t max_chars, After after);
    // From now on a NUL byte is stored like any other byte, and counted in
    // stored_length(): the data file's lines are checked a byte at a time, and a NUL
    // is one of their illegal characters, not their end.
    void keep_nul_bytes() { keep_nul_ = true; }
    bool keeps_nul_bytes() const { return keep_nul_; }
    // How many characters the last read stored in out, its terminator not counted.
    std::size_t stored_length() const { return stored_; }
    // True once a read of the file has failed (as opposed to reaching its end).
    bool failed() const { return failed_; }

    static constexpr std::size_t BUFFER_SIZE = 16 * 1024;

private:
    bool fill();
    bool lf_follows();

    std::FILE* file_ = nullptr;
    std::string name_;
    std::vector<char> buffer_;
    const char* bytes_ = nullptr;   // what pos_ and end_ count in: buffer_'s, or the memory read
    const char* memory_ = nullptr;  // when reading memory, its bytes, until they are given
    std::size_t memory_size_ = 0;
    bool memory_fails_ = false;
    std::uint64_t base_ = 0;  // the file offset of the buffer's first byte
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t stored_ = 0;
    bool failed_ = false;
    bool keep_nul_ = false;
};

}  // namespace kavlo

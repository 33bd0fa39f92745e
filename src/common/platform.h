// The few things the standard library does not offer, kept in one place so that a
// port touches only this header and platform.cpp.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define KAVLO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KAVLO_PRINTF_FORMAT(fmt, args)
#endif

namespace kavlo {

// True when the stream (stdout or stderr) is a terminal, which shows what is written
// only once it is flushed.
bool is_terminal(std::FILE* stream);

// True when a person reads the stream at a terminal. The web build's C library takes
// its standard streams for terminals wherever they lead (a pipe under node, a page's
// worker), so there the answer is always no.
bool person_at_terminal(std::FILE* stream);

// Puts the file `from` in the place of `to` in one step, replacing `to` when it
// exists: a reader sees the old file or the new one, never a mixture. False when it
// cannot be done (from is then left as it was).
bool replace_file(const std::string& from, const std::string& to);

// Creates the file for binary writing only when nothing of that name exists: an
// existing file, a link (even one that leads nowhere) or a directory in its place
// makes it fail, so that nothing planted there is ever opened. Null on failure.
std::FILE* create_new_file(const std::string& name);

// Hands what the stream holds to the system and has the system put it on the disk,
// so that it outlives a power loss; false when either fails.
bool flush_to_disk(std::FILE* stream);

// Has the system put the directory holding `file` on the disk, so that a file renamed
// into it stays renamed; nothing where the system keeps no such thing apart.
void flush_directory_of(const std::string& file);

// True when both names lead to one existing file (a link and its target, two
// spellings of one path); false when either does not exist.
bool same_existing_file(const std::string& a, const std::string& b);

// The size of the open file, and a move to any offset in it, beyond the 2 GiB that
// fseek and ftell reach where long has 32 bits. False when the system cannot.
bool size_of_file(std::FILE* stream, std::uint64_t& size);
bool seek_in_file(std::FILE* stream, std::uint64_t offset);

// A number that no other running process has, for names of temporary files.
std::uint64_t process_number();

// A write beyond the file-size limit fails as a full disk does, instead of ending the
// process: the run then reports the output it lost.
void report_file_size_limit_as_failed_write();

// An exclusive claim on a name that other processes can test: taken by one process
// at a time, and given up when the process ends, however it ends, so that what a
// killed process leaves never stops a later one. It is a file beside what it guards,
// removed when given up.
class ExclusiveClaim {
public:
    enum class Outcome { taken, held_elsewhere, not_possible };

    ExclusiveClaim() = default;
    ExclusiveClaim(const ExclusiveClaim&) = delete;
    ExclusiveClaim& operator=(const ExclusiveClaim&) = delete;
    ~ExclusiveClaim() { give_up(); }

    // held_elsewhere while another process (or another claim of this one) holds the
    // name; not_possible when the file cannot be made at all (a directory that cannot
    // be written), where no claim can guard anything either.
    Outcome take(const std::string& name);
    void give_up();
    bool held() const { return held_; }

private:
    std::string name_;
    std::intptr_t handle_ = -1;
    bool held_ = false;
};

// The path of the program's own file as the system knows it, links resolved; empty
// when the system does not tell.
std::string program_file();

}  // namespace kavlo

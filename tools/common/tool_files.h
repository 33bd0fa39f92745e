// Files as the tools beside the program (kavlo-report, kavlo-kit) read and write
// them. An input must be a regular file, read no further than the size it had when
// it was opened, so that a device, a FIFO or a file that keeps growing cannot hold a
// tool forever. An output is written to a temporary created exclusively beside it
// (never an existing file or link) and renamed into place once whole; the temporary
// is removed on every other end, an interrupt included. No output may be a file the
// tool reads, or another of its outputs: files are compared by identity, so that a
// link or a second name for a file is seen through.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::tools {

// Why `path` cannot be read as an input, in a person's words ("is a directory",
// "does not exist", "is not a regular file (a device, a FIFO or a socket)"), or
// nullopt when it is a regular file, whose size is then put in `size`.
std::optional<std::string> input_problem(const std::filesystem::path& path, std::uint64_t& size);

// An input opened for binary reading, read at most to the size it had when opened.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False, with the reason in `problem`, when it is not a regular file or cannot
    // be opened.
    bool open(const std::filesystem::path& path, std::string& problem);
    // Up to n bytes; 0 at the end (or after a failed read).
    std::size_t read(char* into, std::size_t n);
    bool failed() const;
    std::uint64_t size() const { return size_; }

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t left_ = 0;
};

// Reads a whole input, refusing one of more than `limit` bytes. False, with the
// reason in `problem`, when it cannot.
bool read_input(const std::filesystem::path& path, std::uint64_t limit, std::string& bytes,
                std::string& problem);

// One output of a tool, written whole or not at all.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target) : target_(std::move(target)) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // removes the temporary unless it was committed

    // Creates the temporary beside the target. False, with the reason, when it cannot.
    bool open(std::string& problem);
    void write(std::string_view bytes);
    // Flushes and closes the temporary and puts it in the target's place. False, with
    // the reason, when anything failed; the temporary is then gone and the target as
    // it was.
    bool commit(std::string& problem);

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temp_; }

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int failed_errno_ = 0;
    int slot_ = -1;  // in the table of temporaries an interrupt removes
};

// Writes `bytes` to `target` through an OutputFile.
bool write_output(const std::filesystem::path& target, std::string_view bytes, std::string& problem);

// True when a and b are the same file: by identity when both exist, else by their
// absolute, normalised names (two outputs not yet written).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The files a tool reads and the outputs it is to write, each with what it is for
// the messages ("the error file", "the page").
class FileRoles {
public:
    struct File {
        std::filesystem::path path;
        std::string role;
    };
    void input(const std::filesystem::path& path, std::string role);
    void output(const std::filesystem::path& path, std::string role);
    // One message per output that is a file read or another output, such as
    // "will not write the page over 05046.err: that is an error file, which it reads";
    // empty when every output is free.
    std::vector<std::string> clashes() const;

private:
    std::vector<File> inputs_;
    std::vector<File> outputs_;
};

}  // namespace kavlo::tools

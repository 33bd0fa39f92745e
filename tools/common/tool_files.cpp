/*
 * Reads input files up to the size they had when opened, and writes each output to a temporary
 * beside its target that takes the target's name only once it is written and closed. An output
 * goes through open, write and commit: write remembers the first failure, commit reports it, and
 * discard, which the destructor also runs, removes a temporary that was not committed. A small
 * table shared with the signal handler lets an interrupt remove temporaries too. FileRoles finds
 * outputs that would land on an input or on another output.
 */
#include "tool_files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>

#include "tool_platform.h"

namespace fs = std::filesystem;

namespace kavlo::tools {

namespace {

std::string errno_text(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// ---- The temporaries an interrupt must remove.

// A fixed table, so that the handler reads it without locks or allocation: each slot
// holds a name the handler may remove, or null.
constexpr std::size_t TEMPORARY_SLOTS = 8;
// The names are borrowed from the OutputFile that owns them, so a slot must be emptied before that
// path is changed or destroyed.
std::array<std::atomic<const fs::path::value_type*>, TEMPORARY_SLOTS> temporaries{};

extern "C" void remove_temporaries(int signal_number) {
    for (auto& slot : temporaries)
        if (const fs::path::value_type* name = slot.load()) remove_from_handler(name);
    // With the default action restored, raising the signal again ends the process by that signal,
    // so its parent sees an interrupt and not an ordinary exit.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Installed once; an interrupt that was ignored when the tool started stays ignored.
void install_handlers() {
    // A static local is initialised once even when several threads arrive together, so later calls
    // cost only a check.
    static const bool installed = [] {
        for (int signal_number : {SIGINT, SIGTERM}) {
            auto previous = std::signal(signal_number, remove_temporaries);
            if (previous == SIG_IGN) std::signal(signal_number, SIG_IGN);
        }
        return true;
    }();
    (void)installed;
}

// The slot keeps temp's own character pointer, so the caller must pass the path it goes on
// holding, not a passing copy.
int take_slot(const fs::path& temp) {
    install_handlers();
    for (std::size_t i = 0; i < TEMPORARY_SLOTS; ++i) {
        // Set afresh for each slot, because a failed exchange overwrites it with the name it found
        // there. The exchange itself stops two threads from taking one slot.
        const fs::path::value_type* expected = nullptr;
        if (temporaries[i].compare_exchange_strong(expected, temp.c_str())) return static_cast<int>(i);
    }
    return -1;  // more outputs at once than slots: that one is left to the normal ends
}

void free_slot(int slot) {
    if (slot >= 0) temporaries[static_cast<std::size_t>(slot)].store(nullptr);
}

std::string random_suffix() {
    static std::mt19937_64 generator = [] {
        std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            // The shift binds tighter than the exclusive or, so one draw fills the upper half, the
            // other the lower, and both are mixed with the clock.
            seed ^= static_cast<std::uint64_t>(device()) << 32 ^ device();
        } catch (...) {
            // The clock alone: exclusive creation, not the name, is what keeps it safe.
        }
        return std::mt19937_64(seed);
    }();
    static const char digits[] = "0123456789abcdef";
    std::string suffix;
    std::uint64_t bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4) suffix += digits[bits & 15];
    return suffix;
}

// Works for a file that does not exist yet: the part of the path that exists is resolved through
// its links and the rest is tidied as text. If that fails, the absolute path is used instead.
fs::path normalised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    return (ec ? absolute : canonical).lexically_normal();
}

std::string shown(const fs::path& path) { return path.string(); }

}  // namespace

// ---- Inputs

std::optional<std::string> input_problem(const fs::path& path, std::uint64_t& size) {
    std::error_code ec;
    // Links are followed here, so a link to a regular file is accepted as an input.
    fs::file_status status = fs::status(path, ec);
    switch (status.type()) {
        case fs::file_type::regular: break;
        case fs::file_type::not_found: return std::string("does not exist");
        case fs::file_type::directory: return std::string("is a directory");
        case fs::file_type::none:
        case fs::file_type::unknown: return "cannot be reached: " + ec.message();
        default: return std::string("is not a regular file (a device, a FIFO or a socket)");
    }
    size = fs::file_size(path, ec);
    if (ec) return "cannot be read: " + ec.message();
    return std::nullopt;
}

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}

bool InputFile::open(const fs::path& path, std::string& problem) {
    if (std::optional<std::string> why = input_problem(path, size_)) {
        problem = *why;
        return false;
    }
    errno = 0;
    file_ = open_for_reading(path);
    if (!file_) {
        problem = errno_text(errno);
        return false;
    }
    left_ = size_;
    return true;
}

// Never gives more than the size found at opening, even if the file has grown since. With 10 bytes
// and requests for 8, the calls return 8, 2 and then 0.
std::size_t InputFile::read(char* into, std::size_t n) {
    if (!file_ || left_ == 0) return 0;
    if (n > left_) n = static_cast<std::size_t>(left_);
    std::size_t got = std::fread(into, 1, n, file_);
    left_ -= got;
    if (got < n) left_ = 0;  // shrunk, or a read failed
    return got;
}

bool InputFile::failed() const { return file_ && std::ferror(file_); }

bool read_input(const fs::path& path, std::uint64_t limit, std::string& bytes, std::string& problem) {
    InputFile file;
    if (!file.open(path, problem)) return false;
    // Tested before the buffer is sized, so a huge file costs no memory. A file of exactly the
    // limit is accepted.
    if (file.size() > limit) {
        problem = "is too big (" + std::to_string(file.size()) + " bytes; at most " + std::to_string(limit) +
                  " are read)";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file.size()));
    std::size_t got = 0;
    while (std::size_t n = file.read(bytes.data() + got, bytes.size() - got)) got += n;
    // A file that shrank while being read is kept at the length received; only a read error makes
    // the call fail.
    bytes.resize(got);
    if (file.failed()) {
        problem = "cannot be read: " + errno_text(errno);
        return false;
    }
    return true;
}

// ---- Outputs

OutputFile::~OutputFile() { discard(); }

// May be called more than once, as each step leaves its member empty. The slot is released after
// the removal, so an interrupt in between still finds the name, and before temp_ is cleared, since
// the slot points at its characters.
void OutputFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
    free_slot(slot_);
    slot_ = -1;
    temp_.clear();
}

bool OutputFile::open(std::string& problem) {
    std::error_code ec;
    // Asks about the link itself and not what it points to, so a link to a directory is not taken
    // for a directory.
    fs::file_status status = fs::symlink_status(target_, ec);
    if (status.type() == fs::file_type::directory) {
        problem = "is a directory";
        return false;
    }
    // A link is replaced, never followed; anything else but a file is left alone.
    if (fs::exists(status) && status.type() != fs::file_type::regular && status.type() != fs::file_type::symlink) {
        problem = "is not a regular file (a device, a FIFO or a socket)";
        return false;
    }
    fs::path name = target_.filename();
    if (name.empty() || name == "." || name == "..") {
        problem = "names no file";
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = target_;
        // Staying in the target's directory lets the final step be a rename and not a copy. For
        // out.csv the name is out.csv, a dot, twelve hexadecimal digits and .tmp.
        temp.replace_filename(name.string() + "." + random_suffix() + ".tmp");
        errno = 0;
        file_ = create_exclusive(temp);
        if (file_) {
            temp_ = temp;
            // temp_ is passed, not the local temp, whose characters are gone when this function
            // returns.
            slot_ = take_slot(temp_);
            return true;
        }
        // Only a name already in use is worth another try; other errors would come back each time.
        if (errno != EEXIST) {
            problem = errno_text(errno);
            return false;
        }
    }
    problem = "no free name for its temporary file beside it";
    return false;
}

// After one failure later writes do nothing, which keeps the first error number for commit to
// report.
void OutputFile::write(std::string_view bytes) {
    if (!file_ || failed_ || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        failed_errno_ = errno;
    }
}

bool OutputFile::commit(std::string& problem) {
    if (!file_) {
        problem = "it was not opened";
        return false;
    }
    // Buffered bytes may meet a full disk only now, so the flush and the close are both checked
    // before the target is touched.
    if (!failed_ && (std::fflush(file_) != 0 || std::ferror(file_))) {
        failed_ = true;
        failed_errno_ = errno;
    }
    int closed = std::fclose(file_);
    file_ = nullptr;
    if (!failed_ && closed != 0) {
        failed_ = true;
        failed_errno_ = errno;
    }
    if (failed_) {
        problem = errno_text(failed_errno_);
        discard();
        return false;
    }
    // Until this succeeds an existing target keeps its old contents.
    if (std::error_code ec = replace_file(temp_, target_)) {
        problem = "its temporary file cannot take its place: " + ec.message();
        discard();
        return false;
    }
    free_slot(slot_);
    slot_ = -1;
    // With temp_ empty, the destructor's discard has nothing left to remove.
    temp_.clear();
    return true;
}

bool write_output(const fs::path& target, std::string_view bytes, std::string& problem) {
    OutputFile out(target);
    if (!out.open(problem)) return false;
    out.write(bytes);
    return out.commit(problem);
}

// ---- Which file is which

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec_a, ec_b, ec;
    // When both exist the file system decides, so links and hard links to one file count as the
    // same. Otherwise only the normalised names can be compared.
    if (fs::exists(a, ec_a) && fs::exists(b, ec_b)) return fs::equivalent(a, b, ec) && !ec;
#if defined(_WIN32)
    // File names differ only in case there: the same name.
    std::wstring x = normalised(a).native(), y = normalised(b).native();
    auto lower = [](std::wstring s) {
        for (wchar_t& c : s)
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        return s;
    };
    return lower(x) == lower(y);
#else
    return normalised(a) == normalised(b);
#endif
}

void FileRoles::input(const fs::path& path, std::string role) { inputs_.push_back({path, std::move(role)}); }

void FileRoles::output(const fs::path& path, std::string role) { outputs_.push_back({path, std::move(role)}); }

std::vector<std::string> FileRoles::clashes() const {
    std::vector<std::string> messages;
    // Each output gives at most one message: the first input it matches or, failing that, the
    // first earlier output. Looking only at earlier outputs reports a clashing pair once.
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const File& out = outputs_[i];
        std::string start = "will not write " + out.role + " over " + shown(out.path) + ": that is ";
        bool found = false;
        for (const File& in : inputs_) {
            if (!same_file(out.path, in.path)) continue;
            // The input's own spelling is added only when it differs from the output's, to show
            // how two names meet in one file.
            std::string named = in.path == out.path ? "" : " (" + shown(in.path) + ")";
            messages.push_back(start + in.role + named + ", which it reads");
            found = true;
            break;
        }
        for (std::size_t j = 0; j < i && !found; ++j) {
            if (!same_file(out.path, outputs_[j].path)) continue;
            messages.push_back(start + "also " + outputs_[j].role);
            found = true;
        }
    }
    return messages;
}

}  // namespace kavlo::tools

#include "fuzz_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace kavlo::fuzz {

namespace {

fs::path scratch;

void remove_scratch() {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// Every run rewrites the information file several times, so a memory file system
// doubles the inputs a second; TMPDIR, when set, still decides.
fs::path scratch_parent() {
    std::error_code failed;
    if (!std::getenv("TMPDIR") && fs::is_directory("/dev/shm", failed)) return "/dev/shm";
    return fs::temp_directory_path();
}

// A fuzzer stopped by a signal leaves its directory behind; the next one removes
// those whose process is gone.
void remove_stale_scratch(const fs::path& parent, const std::string& prefix) {
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, failed)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), failed);
    }
}

}  // namespace

bool lay_scratch_with_kit(const char* target) {
    std::string prefix = "kavlo-fuzz-" + std::string(target) + "-";
    remove_stale_scratch(scratch_parent(), prefix);
    scratch = scratch_parent() / (prefix + std::to_string(getpid()));
    fs::create_directories(scratch);
    bool complete = true;
    for (const char* name : {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv", "05046.bin"}) {
        std::error_code failed;
        fs::copy_file(fs::path(KAVLO_FUZZ_KIT) / name, scratch / name, fs::copy_options::overwrite_existing, failed);
        if (failed) {
            std::fprintf(stderr, "fuzz: kit file %s missing from %s\n", name, KAVLO_FUZZ_KIT);
            complete = false;
        }
    }
    std::atexit(remove_scratch);
    if (!std::freopen("/dev/null", "w", stdout)) std::fprintf(stderr, "fuzz: stdout stays open\n");
    return complete;
}

// fchdir rather than a saved path name: cheap enough for every input.
InScratch::InScratch() : previous_(open(".", O_RDONLY | O_DIRECTORY)) {
    if (previous_ < 0 || chdir(scratch.c_str()) != 0) {
        std::perror("fuzz: cannot enter the scratch directory");
        std::abort();
    }
}

InScratch::~InScratch() {
    if (fchdir(previous_) != 0) std::perror("fuzz: cannot leave the scratch directory");
    close(previous_);
}

}  // namespace kavlo::fuzz

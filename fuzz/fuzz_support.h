// What both fuzz targets need: a scratch directory with the kit, entered only while
// the program runs, because libFuzzer resolves corpus paths and writes crash files
// relative to the directory it was started in.
#pragma once

namespace kavlo::fuzz {

// Makes a scratch directory of this process's own (so parallel fuzzing jobs do not
// share files; in /dev/shm unless TMPDIR is set) and lays the fuzz kit in it; sends stdout to /dev/null, since
// libFuzzer reports on stderr. The directory is removed when the process exits
// normally. Returns whether the whole kit, 05046.bin included, was laid.
bool lay_scratch_with_kit(const char* target);

// Makes the scratch directory the current directory for as long as it lives.
class InScratch {
public:
    InScratch();
    ~InScratch();
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    int previous_;
};

}  // namespace kavlo::fuzz

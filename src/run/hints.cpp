// Built for size: this unit runs once a run.
#include "run/hints.h"

#include <filesystem>
#include <system_error>

#include "common/faults.h"
#include "common/platform.h"
#include "refdata/reference_lists.h"
#include "run/run.h"

namespace kavlo {

namespace {

namespace fs = std::filesystem;

// The error_code overload gives false for a name that is missing or cannot be examined, where the
// other overload would throw while an error is already being reported.
bool is_directory(const std::string& name) {
    std::error_code failed;
    return fs::is_directory(name, failed);
}

// Takes both separators on every platform. The test for empty comes first because back() on an
// empty string is undefined.
bool ends_with_separator(const std::string& dir) {
    return !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
}

// The directory of the program's own file: the system's word for it, else the
// directory in the name it was started by, when that has one.
fs::path program_directory(const Run& run) {
    // A bare name such as "kavlo-validate" was found through the search path and says nothing of a
    // directory, so the starting name is used only when it holds a separator.
    fs::path program = program_file();
    if (program.empty() && run.program_name.find_first_of("/\\") != std::string::npos) program = run.program_name;
    std::error_code failed;
    // A relative starting name is resolved against the current directory. An empty result means
    // the place is unknown, and kit_with_program then offers no kit.
    program = fs::absolute(program, failed);
    return failed || program.empty() ? fs::path() : program.parent_path();
}

// A kit that came with the program and holds `file`, by its absolute path: the sample
// kit installed beside the program's bin/ (the .deb, the tar archive), the kit a build
// lays beside the program (build/kit/), or the program's own folder (the Windows zip).
// The current directory is passed over, since the file was not to be had there.
std::string kit_with_program(const Run& run, const char* file) {
    const fs::path dir = program_directory(run);
    if (dir.empty()) return "";
    std::error_code failed;
    // If the current directory cannot be had, this is empty and the comparison with it below is
    // skipped.
    const fs::path here = fs::current_path(failed);
    // The first match wins. For a program in /usr/bin the candidates are
    // /usr/share/kavlo-validate/kit, /usr/bin/kit and /usr/bin, in that order.
    for (const fs::path& kit : {dir / ".." / "share" / "kavlo-validate" / "kit", dir / "kit", dir}) {
        if (!fs::is_regular_file(kit / file, failed)) continue;
        // Resolves links and the "..", so a person reads /usr/share/... and not
        // /usr/bin/../share/...; if that fails, the path is tidied as text alone.
        fs::path shown = fs::weakly_canonical(kit, failed);
        if (failed) shown = kit.lexically_normal();
        // Compares the directories themselves, not their spelling, so a link to the current
        // directory is recognised too.
        if (!here.empty() && fs::equivalent(shown, here, failed)) continue;
        return shown.string();
    }
    return "";
}

// Advice shared by the kit file hints. The place of a kit is added only when one was really found
// on disk.
std::string kit_fix(const Run& run, const char* file) {
    std::string fix = "run the program in the directory that holds the kit, or copy the kit's files there";
    const std::string kit = kit_with_program(run, file);
    if (!kit.empty()) fix += " (the kit that came with the program is in " + kit + ")";
    return fix;
}

// Where the loading looked for a kit file, in its order, and what -p does to the name.
std::string looked_for(const Run& run, const KitFile& file) {
    // The file's fixed name is enough here, as the current directory is the first place in the
    // search.
    std::string where = std::string(file.name) + " was looked for in the current directory";
    if (!file.also_in_reference_dir) return where;
    const std::string& dir = run.settings.reference_dir;
    where += ", then as " + dir + file.name;
    // The directory and the name are simply joined, so -pref makes "refpostcode.csv" out of
    // "postcode.csv"; the second branch points out the lacking slash. A directory that ends in a
    // separator, or an empty one, needs no remark.
    if (dir == "../") where += " (in the parent directory; -p<dir> names another)";
    else if (!dir.empty() && !ends_with_separator(dir))
        where += " (-p" + dir + " is put before the name as it stands: end it with a slash, -p" + dir + "/)";
    return where;
}

std::string kit_file_hint(const Run& run, const KitFile& file) {
    std::error_code failed;
    // A file that is there failed for another reason than its place, so this test comes before the
    // advice on where to run.
    if (fs::exists(file.name, failed))
        return std::string(file.name) + " is in the current directory but could not be read to its end: check " +
               "that you may read it, and copy it again from the kit";
    // Compares addresses, not names: `file` must be the element of KIT_FILES itself, since a copy
    // would miss this branch.
    if (&file == &KIT_FILES[SHORT_TEXTS_FILE])
        return "-x reads the rules' short texts from 05046.bin, which was looked for in the current directory: " +
               kit_fix(run, file.name) + "; or leave out -x";
    return looked_for(run, file) + ": " + kit_fix(run, file.name);
}

// The tests go from the narrowest cause to the widest, and the last message is for a file that
// exists but failed.
std::string data_file_hint(const std::string& name) {
    if (name.empty())
        return "no data file was given: kavlo-validate <datafile> [switches] (-h chooses the error file's "
               "database format, it is not help: see kavlo-validate --help)";
    std::error_code failed;
    // Must precede the test for existence: a directory exists too, and would end up with the
    // advice about reading a file.
    if (is_directory(name)) return name + " is a directory: give the data file's own name";
    if (!fs::exists(name, failed))
        return "there is no file " + name + " (a name without a directory is looked for in the current " +
               "directory): check the name, or give the file's path";
    return name + " could not be read to its end: check that you may read it, and that it is not on a failing "
                  "disk or still being written";
}

// A directory under the output's name is looked for first, because neither free space nor write
// permission would help against it.
std::string output_hint(const std::string& name, const ErrorCause& cause) {
    if (is_directory(name)) return "a directory named " + name + " is in the way: remove or rename it";
    if (cause.write_failed)
        return "writing " + name + " failed part-way, most often because the disk is full: free some room, or " +
               "run in a directory on a disk that has some, and run again";
    return name + " is written in the current directory: run in a directory you may write to, where " + name +
           " is not read-only (on Windows: not open in another program)";
}

// Sorts the named file into data file, kit file or output, in that order. Two empty names are
// equal, so a run without a data file also takes the first branch, and data_file_hint answers the
// empty name.
std::string file_hint(const Run& run, std::uint32_t number, const ErrorCause& cause) {
    if (!cause.write_failed && number == IERR_FINPUT && cause.file == run.settings.data_file)
        return data_file_hint(cause.file);
    // The loop variable must stay a reference, as kit_file_hint tells the short texts file by its
    // address.
    for (const KitFile& file : KIT_FILES)
        if (cause.file == file.name) return kit_file_hint(run, file);
    // A name that is neither the data file's nor a kit file's is taken for an output's.
    return output_hint(cause.file, cause);
}

}  // namespace

// A cause that names a file decides the hint whatever the number is; the switch serves errors
// without one. The exception is IERR_FINPUT with no data file set, which has no name to give but
// still belongs to file_hint.
std::string internal_error_hint(const Run& run, std::uint32_t number, const ErrorCause& cause) {
    if (!cause.file.empty() || (number == IERR_FINPUT && run.settings.data_file.empty()))
        return file_hint(run, number, cause);
    switch (number) {
    case IERR_USAGE:
        return "give the data file's name, for example kavlo-validate leavers.csv; kavlo-validate --help "
               "lists the switches";
    case IERR_MINPUT:
        return "one data file is checked a run: a switch takes its value glued on (-e500, not -e 500), and a "
               "name with spaces goes in quotes; see kavlo-validate --help";
    case IERR_SWITCH:
        return "see kavlo-validate --help: a switch is a dash and one letter with its value glued on (-e500, "
               "-tf); fields are numbered 1 to 65 (-i), and at most 64 rules can be ignored (-j)";
    // Reached only when the cause names no file; with a name, file_hint has answered already.
    case IERR_FOUTPUT:
        return "the run's outputs (05046.err, 05046.INF) would be written over one of its inputs: rename the "
               "data file, or run in another directory";
    case IERR_MEMORY:
        return "the machine ran out of memory while loading the kit: close other programs and run again "
               "(without -a)";
    default:
        return "";
    }
}

}  // namespace kavlo

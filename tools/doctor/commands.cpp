// The doctor's command line; the repair's is in repair.cpp.
#include "commands.h"

#include <cstdio>
#include <new>

#include "command_line.h"
#include "doctor.h"

namespace kavlo::doctor {

const char* const DOCTOR_USAGE = "kavlo-kit doctor <datafile> [-tf|-tt] [--kit <dir>]";

namespace {

int doctor(const CommandLine& line) {
    // Declared before the options, which keep a pointer to it, and alive until the diagnosis is
    // done.
    KitLists kit;
    const std::optional<Options> options = options_of(line, kit);
    if (!options) return 2;
    const std::string& name = line.files[0];
    std::optional<Diagnosis> diagnosis = diagnose_file(name, *options);
    if (!diagnosis) {
        std::fprintf(stderr, "kavlo-kit: cannot read %s\n", name.c_str());
        return 2;
    }
    std::vector<std::string> remarks;
    // Only the default directory can lead here: a --kit that could not be read has already ended
    // in status 2.
    if (options->kit == nullptr)
        remarks.push_back("No 05046va.csv here, so codes were not checked against the kit's lists for lost zeros "
                          "(only RECID, LRNID and SALARY were); give --kit <dir>.");
    std::fputs(render_text(*diagnosis, name, remarks).c_str(), stdout);
    // The report may still sit in stdio's buffer; flushing now lets a failed write, such as on a
    // full disk, give status 2 instead of passing for a delivered report.
    if (std::fflush(stdout) != 0) return 2;
    return diagnosis->problems() == 0 ? 0 : 1;
}

}  // namespace

int doctor_command(const std::vector<std::string>& args) {
    std::optional<CommandLine> line = parse_command_line(args, 1, false, DOCTOR_USAGE);
    if (!line) return 2;
    try {
        return doctor(*line);
    } catch (const std::bad_alloc&) {
        // A fixed message, so that nothing more need be allocated for it.
        std::fprintf(stderr, "kavlo-kit: out of memory\n");
        return 2;
    }
}

}  // namespace kavlo::doctor

#include "first_aid.h"

#include "input/field_table.h"
#include "tool_files.h"

namespace fs = std::filesystem;

namespace kavlo::report {

doctor::Options doctor_options(const RunInfo& info, const doctor::KitLists* kit) {
    doctor::Options options;
    options.kit = kit != nullptr && kit->loaded() ? kit : nullptr;
    // The program takes the last of -tc, -tf and -tt.
    for (const std::string& s : info.switches)
        if (std::optional<doctor::Layout> layout = doctor::layout_switch(s)) options.layout = *layout;
    return options;
}

std::vector<doctor::Finding> problems_of(std::vector<doctor::Finding> findings) {
    std::erase_if(findings, [](const doctor::Finding& f) { return f.note; });
    return findings;
}

// Error lines number their fields from 1; the doctor from 0.
void show_sign(doctor::ErrorFileSigns& signs, const Outcome& o) {
    if (o.breach() && o.field >= 1 && o.field <= FIELD_COUNT && !o.value_cut) signs.value(o.line, o.field - 1, o.value);
}

void show_sign(doctor::ErrorFileSigns& signs, const StructureError& block) {
    signs.structure_error(block.data_line, block.message);
}

std::optional<fs::path> load_kit_lists(const std::optional<fs::path>& kit_dir, const std::vector<fs::path>& error_files,
                                       doctor::KitLists& lists) {
    std::vector<fs::path> dirs;
    if (kit_dir) dirs.push_back(*kit_dir);
    else
        for (const fs::path& file : error_files) dirs.push_back(file.parent_path());
    for (const fs::path& dir : dirs) {
        const fs::path list = (dir.empty() ? fs::path(".") : dir) / "05046va.csv";
        std::uint64_t size = 0;
        // Only a regular file: a FIFO of that name must not hold the report.
        if (!tools::input_problem(list, size) && lists.load(list.parent_path())) return list;
    }
    return std::nullopt;
}

namespace {

// Why the data file was not read, from what the information file says.
std::string why_not_read(const RunInfo& info, const std::string& data_name) {
    const std::string inf = shown_name(info.path.filename());
    switch (info.standing) {
        case InfoStanding::Absent: return "no information file (" + inf + ") names it";
        case InfoStanding::Unreadable: return inf + ", which names it, cannot be read";
        case InfoStanding::LaterRun:
        case InfoStanding::EarlierRun:
        case InfoStanding::OtherData: return inf + " is not of the run that wrote the error file";
        case InfoStanding::SameRun: break;
    }
    if (info.data_file.empty())
        return inf + " names no data file" +
               (info.structure_error ? " (a run that a data structure error ends records no arguments)" : "");
    return data_name + " " + (info.data_problem.empty() ? std::string("cannot be read") : info.data_problem);
}

}  // namespace

void complete_run(RunInfo& info, const std::vector<fs::path>& error_files,
                  const std::vector<std::string>& block_data_files, const doctor::KitLists* kit,
                  FirstAid& first_aid) {
    // The layout is the switches', which the information file gave before.
    const doctor::Options options = doctor_options(info, kit);
    doctor::PieceDiagnosis diagnosis(options);
    complete_run_info(info, error_files, block_data_files, [&](std::string_view piece) { diagnosis.bytes(piece); });
    first_aid.data_name = info.data_file.empty() ? std::string() : base_name(info.data_file);
    first_aid.from_data_file.reset();
    first_aid.not_read.clear();
    first_aid.command.clear();
    if (!first_aid.data_name.empty())
        first_aid.command = "kavlo-kit doctor " + first_aid.data_name +
                            (options.layout == doctor::Layout::fixed ? " -tf"
                             : options.layout == doctor::Layout::tab ? " -tt"
                                                                      : "");
    // The lines are counted, and the diagnosis made, only of the run's own data file
    // at hand, read to its end.
    if (info.standing == InfoStanding::SameRun && info.data_lines)
        first_aid.from_data_file = problems_of(diagnosis.finish().findings);
    else
        first_aid.not_read = why_not_read(info, first_aid.data_name);
}

}  // namespace kavlo::report

// The switches the first-aid commands share: the layout as the program takes it
// (-tc, -tf, -tt), --kit <dir>, and for repair --dry-run.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "doctor.h"

namespace kavlo::doctor {

struct CommandLine {
    std::vector<std::string> files;
    Layout layout = Layout::comma;
    std::filesystem::path kit_dir = ".";
    bool kit_given = false;
    bool dry_run = false;
};

// nullopt, the problem and the usage written to standard error, when the arguments
// are not `files` file names and the switches.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::size_t files,
                                              bool dry_run_allowed, const char* usage);

// The options the switches ask for, with the kit's lists loaded into `kit` when its
// 05046va.csv can be read (options.kit is then set); nullopt, the problem written, when
// --kit names a kit whose 05046va.csv cannot be read.
std::optional<Options> options_of(const CommandLine& line, KitLists& kit);

}  // namespace kavlo::doctor

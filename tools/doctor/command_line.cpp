/*
 * Turns the arguments of a first-aid command into a CommandLine, and that into the Options the
 * checks take. parse_command_line() only sorts words; options_of() comes after it and loads the
 * kit's lists. Both print their own complaint before returning nullopt, so a caller need only give
 * up.
 */
#include "command_line.h"

#include <cstdio>

namespace kavlo::doctor {

namespace {

std::nullopt_t refuse(const std::string& problem, const char* usage) {
    std::fprintf(stderr, "kavlo-kit: %s\nusage: %s\n", problem.c_str(), usage);
    return std::nullopt;
}

}  // namespace

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::size_t files,
                                              bool dry_run_allowed, const char* usage) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (std::optional<Layout> layout = layout_switch(arg)) {
            line.layout = *layout;
        } else if (arg == "--kit") {
            if (i + 1 == args.size()) return refuse("--kit needs a directory", usage);
            // ++i steps over the directory, so that it is not taken for a data file as well.
            line.kit_dir = args[++i];
            line.kit_given = true;
        } else if (arg == "--dry-run" && dry_run_allowed) {
            line.dry_run = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // --dry-run ends here too when the command does not allow it.
            return refuse("unknown switch " + arg, usage);
        } else {
            line.files.push_back(arg);
        }
    }
    if (line.files.size() != files)
        return refuse(files == 1 ? "name one data file" : "name the file to mend and the file to write", usage);
    return line;
}

std::optional<Options> options_of(const CommandLine& line, KitLists& kit) {
    Options options;
    options.layout = line.layout;
    if (kit.load(line.kit_dir)) {
        // This points at the caller's object, so kit must outlive the returned options.
        options.kit = &kit;
    } else if (line.kit_given) {
        std::fprintf(stderr, "kavlo-kit: cannot read %s\n", (line.kit_dir / "05046va.csv").string().c_str());
        return std::nullopt;
    }
    return options;
}

}  // namespace kavlo::doctor

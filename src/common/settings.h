// The run's settings, filled once from the command line and read-only afterwards
// (automated mode forces a few of them right after the switches are read). Every
// layer reads them, so they sit below every layer.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kavlo {

// -i marks fields by index, here for up to this many; the field table holds that
// its fields fit.
constexpr unsigned MARKABLE_FIELDS = 128;
// The ignore list (-j) holds at most this many rules.
constexpr unsigned MAX_IGNORED_RULES = 64;

enum InputFormat : std::uint32_t { INPUT_COMMA = 1, INPUT_TAB = 2, INPUT_FIXED = 3 };
// -ut selects 2, which writes the default format.
enum OutputFormat : std::uint32_t { OUTPUT_DEFAULT = 0, OUTPUT_COMMA_TEXT = 1, OUTPUT_UT = 2, OUTPUT_FIXED_TEXT = 3 };

struct Settings {
    std::string data_file;                 // first argument without a dash
    std::uint32_t allocation_step = 128;   // -a
    bool wait_for_key = false;             // -b
    bool control_file = false;             // -c
    std::uint32_t debug_level = 0;         // -d
    std::uint32_t error_limit = 1000;      // -e, also the warning limit; 0: none
    bool automated = false;                // -f
    std::uint32_t batch_number = 0;        // -f<n>
    bool country[7] = {};                  // -g<d> / -l<d>, index 1 to 6
    bool database_format = false;          // -h
    std::array<bool, MARKABLE_FIELDS> marked{};  // -i, by field index
    std::uint32_t ignored[MAX_IGNORED_RULES] = {};  // -j, in the order given
    unsigned ignored_count = 0;
    bool only_marked = false;              // -n
    std::string record_output;             // -o
    std::string reference_dir = "../";     // -p, joined to file names unchanged
    bool quiet = false;                    // -q
    bool raw = false;                      // -r
    std::uint32_t input_format = INPUT_COMMA;      // -t
    std::uint32_t output_format = OUTPUT_DEFAULT;  // -u
    bool verbose = false;                  // -v
    std::uint32_t warning_level = 10;      // -w
    bool explain = false;                  // -x
    bool structure_errors_allowed = false; // -y
    bool no_validation = false;            // -z

    // -i marks fields to leave out; with -n the marks select the only fields to validate.
    bool field_selected(unsigned index) const { return only_marked ? marked[index] : !marked[index]; }
    // False when the ignore list is full.
    bool ignore_rule(std::uint32_t rule);
    bool rule_ignored(std::uint32_t rule) const;
};

}  // namespace kavlo

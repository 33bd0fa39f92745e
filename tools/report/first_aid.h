// What probably went wrong with a run's data file, in the words of kavlo-kit doctor,
// whose library (tools/doctor/) makes the findings for both: read from the data file
// itself when the information file is of the run and the data file is beside it,
// unchanged since the run; otherwise from the signs the error file shows of it (RECID
// 5046 on every record, an illegal character at line 1 position 1 that is a byte-order
// mark, a UTF-8 lead byte, a line read as one field, a misplaced quote).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "doctor.h"
#include "error_file.h"
#include "run_info.h"

namespace kavlo::report {

struct FirstAid {
    // The problems (the doctor's notes, which are harmless, left out), in the order a
    // person should deal with them.
    std::vector<doctor::Finding> from_error_file;
    std::optional<std::vector<doctor::Finding>> from_data_file;  // when it was read
    std::string data_name;  // the data file as the page names it, when one is named
    std::string not_read;   // why it was not read, in words, when it was not
    std::string command;    // the doctor's command for it: "kavlo-kit doctor data.txt -tf"

    // What the page shows: the data file's findings when it was read, which the
    // error file's signs add nothing to.
    const std::vector<doctor::Finding>& findings() const {
        return from_data_file ? *from_data_file : from_error_file;
    }
};

// The doctor's options for a run: the layout its switches chose (-tf, -tt), the kit's
// valid-entry lists (which must outlive the options).
doctor::Options doctor_options(const RunInfo& info, const doctor::KitLists* kit);

// The problems among findings.
std::vector<doctor::Finding> problems_of(std::vector<doctor::Finding> findings);

// Hands what an error file holds to the doctor's signs: a breach's value (the passes
// of -v say nothing) and a data structure error's message.
void show_sign(doctor::ErrorFileSigns& signs, const Outcome& outcome);
void show_sign(doctor::ErrorFileSigns& signs, const StructureError& block);

// Loads the kit's valid-entry lists from `kit_dir` or, without it, from the first
// directory of an error file that holds a 05046va.csv that is a regular file. The
// file read, or nullopt when none was (the lists are then empty).
std::optional<std::filesystem::path> load_kit_lists(const std::optional<std::filesystem::path>& kit_dir,
                                                    const std::vector<std::filesystem::path>& error_files,
                                                    doctor::KitLists& lists);

// Once the run's error files are read: complete_run_info, the data file's diagnosis
// made in the same reading of it, into first_aid (or why it was not read).
void complete_run(RunInfo& info, const std::vector<std::filesystem::path>& error_files,
                  const std::vector<std::string>& block_data_files, const doctor::KitLists* kit,
                  FirstAid& first_aid);

}  // namespace kavlo::report

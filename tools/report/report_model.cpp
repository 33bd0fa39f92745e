/*
 * Gathers the lines of error files into counts, samples and rankings, and judges from them how a
 * run ended. While files are read, an Intake passes each outcome to take_outcome, which updates
 * the run, field and rule totals and stores a compact Hit per breach in the run's state. finish
 * then groups those hits into records, keeps the top ones over all runs, orders the rules and
 * drops the per-run state. It must therefore be called once, after the last line was taken in.
 * early_end works on a Run alone and weighs a data structure error before the error limit.
 */
#include "report_model.h"

#include <algorithm>
#include <cstdio>
#include <queue>

#include "text.h"

namespace kavlo::report {

// runs_ and states_ grow together, so that one index serves both. The signs are built from info
// before it is moved into the run; the other way round they would see an emptied one.
std::size_t Report::add_run(RunInfo info) {
    runs_.emplace_back();
    states_.emplace_back();
    states_.back().signs = std::make_unique<doctor::ErrorFileSigns>(doctor_options(info, kit_lists_));
    runs_.back().info = std::move(info);
    return runs_.size() - 1;
}

// The sink remembers indexes, not addresses, so it stays valid when more runs or files are added
// and the vectors move.
Report::Intake Report::intake(std::size_t run, InputFile file) {
    runs_[run].files.push_back(std::move(file));
    return Intake(*this, run, runs_[run].files.size() - 1);
}

// The name and texts come from the first breach of a rule. The reference returned holds only until
// another rule is added.
RuleRow& Report::rule_row(const Outcome& o) {
    auto [it, added] = rule_index_.try_emplace(o.rule, rules_.size());
    if (added) {
        RuleRow row;
        row.rule = o.rule;
        row.field = o.field;
        row.name = std::string(o.name);
        row.short_text = std::string(o.short_text);
        row.message = std::string(o.message);
        rules_.push_back(std::move(row));
    }
    return rules_[it->second];
}

void Report::take_outcome(std::size_t run_index, const Outcome& o) {
    Run& run = runs_[run_index];
    RunState& state = states_[run_index];
    if (state.lines_seen.empty() || state.lines_seen.back() != o.line) state.lines_seen.push_back(o.line);
    show_sign(*state.signs, o);
    run.last_line = std::max(run.last_line, o.line);
    if (!o.breach()) {
        ++run.passes;
        return;
    }
    const bool error = o.error();
    ++(error ? run.errors : run.warnings);

    FieldRow& field = fields_[o.field];
    if (field.name.empty()) {
        field.field = o.field;
        field.name = std::string(o.name);
    }
    ++(error ? field.errors : field.warnings);

    RuleRow& rule = rule_row(o);
    ++rule.count;
    if (error) ++rule.errors;
    rule.severity = o.severity;
    // Samples stop at 500 for a rule, while its counts go on.
    if (rule.samples.size() < RULE_LINES)
        rule.samples.push_back({run_index, o.line, std::string(o.key), std::string(o.value), o.value_cut});

    // A record's lines lie together in a file, so its key is kept once per stretch.
    bool same_record = !state.hits.empty() && state.hits.back().line == o.line &&
                       state.keys[state.hits.back().key] == o.key;
    // Keys are added only together with a hit, so the last key always belongs to the last hit, and
    // size() - 1 is right for a new key and a repeated one alike.
    if (!same_record) state.keys.emplace_back(o.key);
    state.hits.push_back({o.line, o.rule, static_cast<std::uint32_t>(state.keys.size() - 1), error ? 1u : 0u});
}

namespace {

// Most breaches first; among equals, the earlier run and line.
bool ranks_before(const RecordRow& a, const RecordRow& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.run != b.run) return a.run < b.run;
    return a.line < b.line;
}

// Used as the queue's "less", this puts the record that ranks last on top, where it can be
// compared and dropped cheaply.
struct RankLess {
    bool operator()(const RecordRow& a, const RecordRow& b) const { return ranks_before(a, b); }
};

}  // namespace

// Groups a run's breaches by data line (the errors and warnings files of one batch
// each hold part of a record's breaches) and offers each record to the ranking.
void Report::rank_records(std::size_t run_index) {
    RunState& state = states_[run_index];
    std::vector<Hit>& hits = state.hits;
    auto by_line = [](const Hit& a, const Hit& b) { return a.line < b.line; };
    // Hits from one file are often in order already, which saves the sort. It must be stable,
    // because a record's rules are listed in the order they were read.
    if (!std::is_sorted(hits.begin(), hits.end(), by_line)) std::stable_sort(hits.begin(), hits.end(), by_line);

    // The best-ranked records so far; the top is the one that ranks last.
    std::priority_queue<RecordRow, std::vector<RecordRow>, RankLess> best;
    // The best records of earlier runs compete again, so the list holds the top 50 of all runs and
    // not of the last one.
    for (const RecordRow& kept : top_records_) best.push(kept);
    std::uint64_t records = 0;
    for (std::size_t i = 0; i < hits.size();) {
        std::size_t j = i;
        bool any_error = false;
        for (; j < hits.size() && hits[j].line == hits[i].line; ++j) any_error = any_error || hits[j].error;
        ++records;
        if (any_error) ++runs_[run_index].records_with_errors;
        RecordRow candidate{run_index, hits[i].line, {}, j - i, {}};
        // The key and rules are copied only for a record that gets in. With 50 kept and a last one
        // of 3 breaches, a later record with 3 is turned away, as ties go to the earlier.
        if (best.size() < TOP_RECORDS || ranks_before(candidate, best.top())) {
            candidate.key = state.keys[hits[i].key];
            for (std::size_t k = i; k < j; ++k) candidate.rules.push_back(hits[k].rule);
            best.push(std::move(candidate));
            if (best.size() > TOP_RECORDS) best.pop();
        }
        i = j;
    }
    top_records_.clear();
    // The queue yields the worst first, so the list is sorted again afterwards.
    for (; !best.empty(); best.pop()) top_records_.push_back(best.top());
    std::sort(top_records_.begin(), top_records_.end(), ranks_before);

    Run& run = runs_[run_index];
    run.records_reported = records;
    std::vector<std::uint64_t>& seen = state.lines_seen;
    std::sort(seen.begin(), seen.end());
    run.records_validated = static_cast<std::uint64_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    if (state.signs) run.first_aid.from_error_file = problems_of(state.signs->findings());
    // Frees the run's hits and keys before the next run is ranked. The signs go as well, and
    // take_outcome needs them, so no line may be taken in after this.
    state = RunState();
}

void Report::finish() {
    top_records_.clear();
    for (std::size_t run = 0; run < runs_.size(); ++run) rank_records(run);
    std::sort(rules_.begin(), rules_.end(), [](const RuleRow& a, const RuleRow& b) {
        return a.count != b.count ? a.count > b.count : a.rule < b.rule;
    });
    rule_index_.clear();
    // Sorting has moved the rows, so the old positions would lead find_rule to the wrong rules.
    for (std::size_t i = 0; i < rules_.size(); ++i) rule_index_[rules_[i].rule] = i;
}

const RuleRow* Report::find_rule(std::uint32_t rule) const {
    auto it = rule_index_.find(rule);
    return it == rule_index_.end() ? nullptr : &rules_[it->second];
}

std::uint64_t Report::total_errors() const {
    std::uint64_t n = 0;
    for (const Run& run : runs_) n += run.errors;
    return n;
}

std::uint64_t Report::total_warnings() const {
    std::uint64_t n = 0;
    for (const Run& run : runs_) n += run.warnings;
    return n;
}

std::uint64_t Report::total_records() const {
    std::uint64_t n = 0;
    for (const Run& run : runs_) n += run.records_reported;
    return n;
}

std::uint64_t Report::total_structure_errors() const {
    std::uint64_t n = 0;
    for (const Run& run : runs_) n += run.structure_error_count;
    return n;
}

bool Report::verbose() const {
    return std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return run.passes > 0; });
}

bool info_of_this_run(const Run& run) { return run.info.standing == InfoStanding::SameRun; }

namespace {

// The data line that the last data structure error names in its block.
std::optional<std::uint64_t> structure_error_line(const Run& run) {
    // The last block kept is always the latest one. A data line of 0 means that the block named
    // none.
    if (!run.structure_errors.empty() && run.structure_errors.back().data_line)
        return run.structure_errors.back().data_line;
    return std::nullopt;
}

EarlyEnd limit_end(const Run& run) {
    EarlyEnd end;
    const RunInfo& info = run.info;
    if (!info_of_this_run(run)) {
        // Without the run's own account, only as likely: the default limit, counted
        // over the errors the file holds.
        if (run.errors < DEFAULT_ERROR_LIMIT) return end;
        end.kind = EarlyEnd::Kind::ErrorLimit;
        end.certain = false;
        end.checked = run.last_line;
        return end;
    }
    if (!info.records) return end;
    // A limit of 0 never counts as reached, and neither does one for which the error count is
    // unknown.
    const bool reached = info.error_limit_key ||
                         (info.error_limit != 0 && info.errors && *info.errors >= info.error_limit);
    if (!reached) return end;
    end.checked = *info.records;
    if (info.data_lines) {
        // Whether lines were left is known from the data file itself.
        if (*info.data_lines <= *info.records) return end;
        // With 1000 data lines and 400 records, 600 were left unchecked. The return above keeps
        // this subtraction from wrapping below zero.
        end.unchecked = *info.data_lines - *info.records;
    } else {
        // Without the number of data lines, only the information file's own limit entry makes the
        // early end certain; equal counts alone could also come from a file that ended just there.
        end.certain = info.error_limit_key;
    }
    end.kind = EarlyEnd::Kind::ErrorLimit;
    return end;
}

}  // namespace

EarlyEnd early_end(const Run& run) {
    const RunInfo& info = run.info;
    const bool own = info_of_this_run(run);
    EarlyEnd end;
    const bool structure_error = run.structure_error_count > 0 || (own && info.structure_error);
    // Unless -y allowed them, the first data structure error ends the run; a file with
    // more than one was made with -y.
    const bool ended = own ? !info.allows_structure_errors : run.structure_error_count == 1;
    if (structure_error && ended) {
        end.kind = EarlyEnd::Kind::StructureError;
        end.certain = own;
        end.line = structure_error_line(run);
        if (end.line) {
            end.checked = *end.line - 1;
            if (own && info.data_lines && *info.data_lines > end.checked)
                end.unchecked = *info.data_lines - end.checked;
        }
        return end;
    }
    return limit_end(run);
}

// ---- Intake

void Report::Intake::outcome(const Outcome& outcome) { report_.take_outcome(run_, outcome); }

// The total counts each block, but the list stops at 101 places: after 150 blocks it holds the
// first 100 and the 150th. File names are kept once each and at most four, for complete_run to
// use.
void Report::Intake::structure_error(const StructureError& block) {
    Run& run = report_.runs_[run_];
    show_sign(*report_.states_[run_].signs, block);
    ++run.structure_error_count;
    if (block.data_line) run.last_line = std::max(run.last_line, block.data_line);
    if (!block.data_file.empty() && run.block_data_files.size() < BLOCK_DATA_FILES &&
        std::find(run.block_data_files.begin(), run.block_data_files.end(), block.data_file) ==
            run.block_data_files.end())
        run.block_data_files.push_back(block.data_file);
    // The first ones, and in the place after them always the latest.
    if (run.structure_errors.size() <= STRUCTURE_SHOWN) run.structure_errors.push_back(block);
    else run.structure_errors.back() = block;
}

void Report::Intake::note(Note note, std::uint64_t value) {
    Run& run = report_.runs_[run_];
    switch (note) {
        case Note::NoErrors: run.no_errors_note = true; break;
        case Note::NoWarnings: run.no_warnings_note = true; break;
        case Note::WarningLimit: run.warning_limit = value; break;
    }
}

// The first 20 are named as they are met, with their text cut short; from then on only the count
// grows, so that a file of the wrong kind does not flood standard error.
void Report::Intake::unknown_line(std::uint64_t file_line, std::string_view text) {
    InputFile& input = file();
    ++input.unknown_lines;
    if (input.unknown_first.size() >= UNKNOWN_SAMPLES) return;  // counted; the reader sums them up
    input.unknown_first.push_back(file_line);
    std::fprintf(stderr, "kavlo-report: %s:%llu: skipped, not a line of a known error file format: %s\n",
                 input.path.c_str(), static_cast<unsigned long long>(file_line),
                 printable(text, 80).c_str());
}

}  // namespace kavlo::report

#include "report_model.h"

#include <algorithm>
#include <cstdio>
#include <queue>

#include "text.h"

namespace kavlo::report {

std::size_t Report::add_run() {
    runs_.emplace_back();
    states_.emplace_back();
    return runs_.size() - 1;
}

Report::Intake Report::intake(std::size_t run, InputFile file) {
    runs_[run].files.push_back(std::move(file));
    return Intake(*this, run, runs_[run].files.size() - 1);
}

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
    if (rule.samples.size() < RULE_SAMPLES)
        rule.samples.push_back({run_index, o.line, std::string(o.key), std::string(o.value), o.value_cut});

    // A record's lines lie together in a file, so its key is kept once per stretch.
    bool same_record = !state.hits.empty() && state.hits.back().line == o.line &&
                       state.keys[state.hits.back().key] == o.key;
    if (!same_record) state.keys.emplace_back(o.key);
    state.hits.push_back({o.line, o.rule, static_cast<std::uint32_t>(state.keys.size() - 1)});
}

namespace {

// Most breaches first; among equals, the earlier run and line.
bool ranks_before(const RecordRow& a, const RecordRow& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.run != b.run) return a.run < b.run;
    return a.line < b.line;
}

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
    if (!std::is_sorted(hits.begin(), hits.end(), by_line)) std::stable_sort(hits.begin(), hits.end(), by_line);

    // The best-ranked records so far; the top is the one that ranks last.
    std::priority_queue<RecordRow, std::vector<RecordRow>, RankLess> best;
    for (const RecordRow& kept : top_records_) best.push(kept);
    std::uint64_t records = 0;
    for (std::size_t i = 0; i < hits.size();) {
        std::size_t j = i;
        while (j < hits.size() && hits[j].line == hits[i].line) ++j;
        ++records;
        RecordRow candidate{run_index, hits[i].line, {}, j - i, {}};
        if (best.size() < TOP_RECORDS || ranks_before(candidate, best.top())) {
            candidate.key = state.keys[hits[i].key];
            for (std::size_t k = i; k < j; ++k) candidate.rules.push_back(hits[k].rule);
            best.push(std::move(candidate));
            if (best.size() > TOP_RECORDS) best.pop();
        }
        i = j;
    }
    top_records_.clear();
    for (; !best.empty(); best.pop()) top_records_.push_back(best.top());
    std::sort(top_records_.begin(), top_records_.end(), ranks_before);

    Run& run = runs_[run_index];
    run.records_reported = records;
    std::vector<std::uint64_t>& seen = state.lines_seen;
    std::sort(seen.begin(), seen.end());
    run.records_validated = static_cast<std::uint64_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    state = RunState();
}

void Report::finish() {
    top_records_.clear();
    for (std::size_t run = 0; run < runs_.size(); ++run) rank_records(run);
    std::sort(rules_.begin(), rules_.end(), [](const RuleRow& a, const RuleRow& b) {
        return a.count != b.count ? a.count > b.count : a.rule < b.rule;
    });
    rule_index_.clear();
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
    for (const Run& run : runs_) n += run.structure_errors.size();
    return n;
}

bool Report::verbose() const {
    return std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return run.passes > 0; });
}

// ---- Intake

void Report::Intake::outcome(const Outcome& outcome) { report_.take_outcome(run_, outcome); }

void Report::Intake::structure_error(const StructureError& block) {
    report_.runs_[run_].structure_errors.push_back(block);
}

void Report::Intake::note(Note note, std::uint64_t value) {
    Run& run = report_.runs_[run_];
    switch (note) {
        case Note::NoErrors: run.no_errors_note = true; break;
        case Note::NoWarnings: run.no_warnings_note = true; break;
        case Note::WarningLimit: run.warning_limit = value; break;
    }
}

void Report::Intake::unknown_line(std::uint64_t file_line, std::string_view text) {
    InputFile& input = file();
    ++input.unknown_lines;
    if (input.unknown_first.size() < UNKNOWN_SAMPLES) input.unknown_first.push_back(file_line);
    std::fprintf(stderr, "kavlo-report: %s:%llu: skipped, not a line of a known error file format: %s\n",
                 input.path.c_str(), static_cast<unsigned long long>(file_line),
                 printable(text, 80).c_str());
}

}  // namespace kavlo::report

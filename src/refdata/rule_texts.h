// The short rule texts of 05046.bin and the long texts of 05046rl.csv, each found
// through an index on the rule number.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_reader.h"
#include "common/settings.h"
#include "refdata/rule_numbers.h"

namespace kavlo {

class ShortTexts {
public:
    ShortTexts() = default;
    ShortTexts(const ShortTexts&) = delete;
    ShortTexts& operator=(const ShortTexts&) = delete;
    ~ShortTexts() { release(); }

    // Opens the file for binary reading; false when it cannot be opened.
    bool open(const char* name);
    // Builds the index from the open file, which stays open for the run.
    void load(const Settings& settings);
    // True while the file is open (with or without an index).
    bool loaded() const { return file_ != nullptr; }
    // Releases the index and closes the file.
    void release();

    static constexpr std::size_t TEXT_BYTES = 32;
    // Where the fallback naming a rule is made, one for each caller.
    struct Fallback {
        char text[TEXT_BYTES + 1] = {};
    };

    // The rule's text, read from the file the first time it is asked for: "" unless
    // the explanation setting is on; a fallback naming the rule, made in `fallback`,
    // when the file has no text for it (outside automated mode). Threads may ask at
    // once: a text is read under a lock, and once read it is only read.
    std::string_view text(std::uint32_t rule, const Settings& settings, Fallback& fallback) {
        return settings.explain ? explained(rule, settings, fallback) : std::string_view("");
    }
    std::string_view text(std::uint32_t rule, const Settings& settings) { return text(rule, settings, fallback_); }

private:
    struct Entry {
        bool present;
        std::atomic<bool> read;  // its text and length written before it is set
        std::uint8_t length;     // of the text, once read
        std::uint64_t offset;
        char text[TEXT_BYTES + 1];
    };
    Entry* find(std::uint32_t rule);
    std::string_view explained(std::uint32_t rule, const Settings& settings, Fallback& fallback);
    std::size_t read_bytes(void* into, std::size_t n);
    bool read_big_endian(std::uint32_t& value);
    void read_rule_numbers(std::uint32_t n);
    void check_read() const;

    std::string name_;
    std::FILE* file_ = nullptr;
    bool read_refused_ = false;
    std::uint32_t count_ = 0;  // the texts whose numbers were read
    // The first text of each rule number of the collection, by number less
    // FIRST_RULE_NUMBER, and last that of rule 0, which a verbose line of a field that
    // broke no rule shows: the index is this size however many texts the file holds.
    std::array<Entry, RULE_NUMBER_SPAN + 1> entries_{};
    Fallback fallback_;
    std::mutex reading_;  // the file and the entries not yet read
};

class LongTexts {
public:
    // Opens 05046rl.csv; false when it cannot be opened.
    bool open(const char* name) {
        name_ = name;
        return file_.open(name);
    }
    // The rule's long text, or a fallback naming the rule. The file is read once,
    // the first time a text is asked for.
    std::string_view text(std::uint32_t rule);

private:
    void build_index();
    void check_read() const;

    std::string name_;
    LineReader file_;
    bool indexed_ = false;
    // By rule number less FIRST_RULE_NUMBER: where the rule's line starts, +1 (0: none).
    std::vector<std::uint64_t> line_of_;
    char line_[1024];  // the line of the text last asked for
    std::string fallback_;
};

}  // namespace kavlo

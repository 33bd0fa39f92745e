// Built for size: this unit runs once a run.
#include "profile/profile_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/faults.h"
#include "common/line_reader.h"
#include "common/output_file.h"
#include "common/platform.h"

namespace kavlo {

namespace {

// One read takes at most this many characters; a longer line arrives in pieces and
// each piece counts as a line of its own.
constexpr std::size_t PIECE_CHARS = 1023;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    const std::size_t n = b.size();
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

ProfileSection* find_section(ProfileStore& store, const char* name) {
    for (ProfileSection& section : store.sections)
        if (same_name(section.name, name)) return &section;
    return nullptr;
}

ProfileEntry* find_entry(ProfileSection& section, const char* key) {
    for (ProfileEntry& entry : section.entries)
        if (same_name(entry.key, key)) return &entry;
    return nullptr;
}

// A missing file loads as an empty store (and is created empty when asked); one that
// exists but cannot be read is left alone, and the caller must then not rewrite it
// from an empty store.
bool open_existing(LineReader& reader, const std::string& name, bool create_missing) {
    if (reader.open(name)) return true;
    std::error_code ignored;
    if (std::filesystem::exists(name, ignored)) return false;
    if (!create_missing) return true;
    std::FILE* created = std::fopen(name.c_str(), "ab");
    if (created == nullptr) return false;
    std::fclose(created);
    return true;
}

// The line end is a LF or a CR and a LF; a CR with no LF after it is text.
void remove_line_end(char* line) {
    std::size_t n = std::strlen(line);
    if (n == 0 || line[n - 1] != '\n') return;
    line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
}

// Sections and entries are collected in file order at the back of their vectors; the
// section last read is the current one. The store is turned front-first afterwards.
void read_profile_line(ProfileStore& store, char* line) {
    auto& sections = store.sections;
    if (line[0] == '[') {
        if (const char* close = std::strchr(line, ']')) {
            sections.push_back(ProfileSection{std::string(line + 1, static_cast<std::size_t>(close - line - 1)), {}});
            return;
        }
    }
    if (sections.empty()) return;
    remove_line_end(line);
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) return;
    sections.back().entries.push_back(ProfileEntry{std::string(line, static_cast<std::size_t>(equals - line)), std::string(equals + 1)});
}

void put_front_first(ProfileStore& store) {
    auto& sections = store.sections;
    std::reverse(sections.begin(), sections.end());
    for (ProfileSection& section : sections) std::reverse(section.entries.begin(), section.entries.end());
}

// False when the file exists but could not be read whole.
bool load_store(ProfileStore& store, const std::string& file_name, bool create_missing) {
    if (file_name.empty()) return false;
    LineReader reader;
    if (!open_existing(reader, file_name, create_missing)) return false;
    char line[PIECE_CHARS + 1];
    while (reader.read_line(line, PIECE_CHARS)) read_profile_line(store, line);
    if (reader.failed()) return false;
    put_front_first(store);
    return true;
}

// The new temporary file of one rewrite, beside the file, named after the file, the
// process and a count, and made only where no file of that name is: removed at the
// end unless it has taken the place of the file, whichever way the rewrite ends.
class Rewrite {
public:
    explicit Rewrite(const std::string& file_name) : file_name_(file_name) {}
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;
    ~Rewrite() {
        out_.abandon();
        if (created_ && !replaced_) std::remove(name_.c_str());
    }
    // False when no temporary file can be made (a directory that cannot be written).
    bool create() {
        const std::string stem = file_name_ + "." + std::to_string(process_number());
        for (unsigned n = 0; n < MAX_TRIES; ++n) {
            name_ = n == 0 ? stem + ".tmp" : stem + "-" + std::to_string(n) + ".tmp";
            if (out_.open_new(name_)) return created_ = true;
            std::error_code ignored;
            if (!std::filesystem::exists(std::filesystem::symlink_status(name_, ignored))) return false;
        }
        return false;
    }
    OutputFile& out() { return out_; }
    // Puts what was written on the disk and the file in its place; false when either
    // fails.
    bool replace() {
        try {
            out_.sync();
            out_.close();
        } catch (const OutputLost&) {
            return false;
        }
        replaced_ = replace_file(name_, file_name_);
        if (replaced_) flush_directory_of(file_name_);
        return replaced_;
    }

private:
    static constexpr unsigned MAX_TRIES = 100;
    std::string file_name_;
    std::string name_;
    OutputFile out_;
    bool created_ = false;
    bool replaced_ = false;
};

// A file's lines as the store writes them, from `write`, which puts them in the
// temporary file and may throw OutputLost.
template <class Write>
bool write_whole(const std::string& file_name, Write write) {
    if (file_name.empty()) return true;
    Rewrite rewrite(file_name);
    if (!rewrite.create()) return false;
    try {
        write(rewrite.out());
    } catch (const OutputLost&) {
        return false;
    }
    return rewrite.replace();
}

void write_section_line(OutputFile& out, std::string_view name) {
    out.put('[');
    out.put(name);
    out.put("]\n");
}

void write_entry_line(OutputFile& out, std::string_view key, std::string_view value) {
    out.put(key);
    out.put('=');
    out.put(value);
    out.put('\n');
}

std::string lower_case(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = ascii_lower(c);
    return lower;
}

// The items of a deque in the file's order.
template <class Items, class Visit>
void each_in_order(const Items& items, bool reversed, Visit visit) {
    if (reversed) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) visit(*it);
    } else {
        for (const auto& item : items) visit(item);
    }
}

}  // namespace

std::uint32_t ProfileStore::load(const std::string& file_name) {
    load_store(*this, file_name, true);
    return 1;
}

std::uint32_t ProfileStore::save(const std::string& file_name) const {
    return write_whole(file_name, [this](OutputFile& out) {
        for (const ProfileSection& section : sections) {
            write_section_line(out, section.name);
            for (const ProfileEntry& entry : section.entries) write_entry_line(out, entry.key, entry.value);
            out.put('\n');
        }
    }) ? 1 : 0;
}

std::uint32_t ProfileStore::clear() {
    sections.clear();
    sections.shrink_to_fit();
    return 1;
}

std::uint32_t profile_get(const char* section, const char* key, char* out, const std::string& file_name) {
    out[0] = '\0';
    std::uint32_t length = 0;
    ProfileStore store;
    if (load_store(store, file_name, true)) {
        ProfileSection* found = find_section(store, section);
        ProfileEntry* entry = found ? find_entry(*found, key) : nullptr;
        if (entry != nullptr) {
            length = static_cast<std::uint32_t>(std::min<std::size_t>(entry->value.size(), 31));
            std::memcpy(out, entry->value.data(), length);
            out[length] = '\0';
        }
    }
    return length;
}

std::uint32_t profile_set(const char* section, const char* key, const char* value, const std::string& file_name) {
    if (file_name.empty()) return 1;
    ProfileStore store;
    if (!load_store(store, file_name, false)) return 0;
    auto& sections = store.sections;
    ProfileSection* found = find_section(store, section);
    if (found == nullptr) found = &*sections.insert(sections.begin(), ProfileSection{section, {}});
    ProfileEntry* entry = find_entry(*found, key);
    if (entry == nullptr) entry = &*found->entries.insert(found->entries.begin(), ProfileEntry{key, {}});
    entry->value = value;
    return store.save(file_name);
}

}  // namespace kavlo

namespace kavlo {

// The front of the file's order is the deque's back while the order is reversed.
ProfileDocument::Section& ProfileDocument::section_named(std::string_view name, bool at_front) {
    for (Section& section : sections_)
        if (same_name(section.name, name)) return section;
    Section& added = at_front != reversed_ ? sections_.emplace_front() : sections_.emplace_back();
    added.name = name;
    return added;
}

// A key is found by its name in lower case; the stored index of an entry is its number
// less the front's, which stays right as entries are added at either end.
ProfileDocument::Entry& ProfileDocument::entry_of(Section& section, std::string_view key, bool at_front) {
    std::string lower = lower_case(key);
    const auto known = section.by_key.find(lower);
    if (known != section.by_key.end())
        return section.entries[static_cast<std::size_t>(known->second - section.front_number)];
    const bool stored_front = at_front != reversed_;
    Entry& added = stored_front ? section.entries.emplace_front() : section.entries.emplace_back();
    added.key = key;
    section.by_key.emplace(std::move(lower), stored_front ? --section.front_number : section.back_number++);
    return added;
}

void ProfileDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    reversed_ = !reversed_;  // the file is read before each key is set, which reverses it
    entry_of(section_named(section, true), key, true).value = value;
}

void ProfileDocument::append(std::string_view section, std::string_view key, std::string_view value) {
    entry_of(section_named(section, false), key, false).value = value;
}

ProfileStore ProfileDocument::as_store() const {
    ProfileStore store;
    each_in_order(sections_, reversed_, [&](const Section& section) {
        ProfileSection& copy = store.sections.emplace_back(ProfileSection{section.name, {}});
        each_in_order(section.entries, reversed_,
                      [&](const Entry& entry) { copy.entries.push_back(ProfileEntry{entry.key, entry.value}); });
    });
    return store;
}

bool ProfileDocument::write(const std::string& file_name) const {
    return write_whole(file_name, [this](OutputFile& out) {
        each_in_order(sections_, reversed_, [&](const Section& section) {
            write_section_line(out, section.name);
            each_in_order(section.entries, reversed_,
                          [&](const Entry& entry) { write_entry_line(out, entry.key, entry.value); });
            out.put('\n');
        });
    });
}

}  // namespace kavlo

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

bool same_name(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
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

// The temporary file of one rewrite: removed at the end unless it has taken the
// place of the file, whichever way the rewrite ends.
class Rewrite {
public:
    explicit Rewrite(const std::string& file_name) : name_(profile_temporary_name(file_name)) {}
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;
    ~Rewrite() {
        if (created_ && !replaced_) std::remove(name_.c_str());
    }
    const std::string& name() const { return name_; }
    void created() { created_ = true; }
    bool replace(const std::string& file_name) {
        replaced_ = replace_file(name_, file_name);
        return replaced_;
    }

private:
    std::string name_;
    bool created_ = false;
    bool replaced_ = false;
};

}  // namespace

std::string profile_temporary_name(const std::string& file_name) { return file_name + ".tmp"; }

std::uint32_t ProfileStore::load(const std::string& file_name) {
    load_store(*this, file_name, true);
    return 1;
}

// The store goes to a temporary file beside the file, which then replaces it whole, so
// that a run stopped at any moment leaves the old file or the new one.
std::uint32_t ProfileStore::save(const std::string& file_name) const {
    if (file_name.empty()) return 1;
    Rewrite rewrite(file_name);
    OutputFile out;  // closed before the rewrite's temporary file may be removed
    if (!out.open(rewrite.name())) return 0;
    rewrite.created();
    try {
        for (const ProfileSection& section : sections) {
            out.printf("[%s]\n", section.name.c_str());
            for (const ProfileEntry& entry : section.entries)
                out.printf("%s=%s\n", entry.key.c_str(), entry.value.c_str());
            out.printf("\n");
        }
        out.close();
    } catch (const OutputLost&) {
        return 0;
    }
    return rewrite.replace(file_name) ? 1 : 0;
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

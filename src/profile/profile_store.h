// Files of sections and keys. A file on disk is read whole, changed and written back
// one key at a time (profile_set); a file the program makes itself is built in memory
// and written whole when asked (ProfileDocument), with the same content. Reading puts
// every section and entry at the front of its list and writing keeps list order, so
// each one-key rewrite reverses the order of the file, and the document orders its
// keys as that many rewrites would.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavlo {

struct ProfileEntry {
    std::string key;
    std::string value;
};

struct ProfileSection {
    std::string name;
    std::vector<ProfileEntry> entries;  // front of the list first
};

// No operation touches a file with an empty name. A file is written through a new
// temporary file beside it, made so that nothing already in its place is ever opened,
// put on the disk and then renamed over the file, which it replaces whole.
struct ProfileStore {
    std::vector<ProfileSection> sections;  // front of the list first

    // Reads the file (a missing one is created empty); returns 1.
    std::uint32_t load(const std::string& file_name);
    // 1 when the file was written (or the name is empty), 0 when it could not be.
    std::uint32_t save(const std::string& file_name) const;
    std::uint32_t clear();
};

// Each reads the file into a store of its own, which is empty again when it returns.
// Copies at most 31 characters of the value into out (32 bytes); returns the length.
std::uint32_t profile_get(const char* section, const char* key, char* out, const std::string& file_name);
// 1 when the key was written (or the name is empty); 0 when the file could not be
// read whole or written, which then is as it was.
std::uint32_t profile_set(const char* section, const char* key, const char* value, const std::string& file_name);

// A profile the program writes from nothing: each set() changes it as profile_set
// would change the file it was last written to, and write() puts all of it in the
// file at once. A set costs the same however many keys there are, so that a run of
// ten thousand arguments writes them in milliseconds.
class ProfileDocument {
public:
    void set(std::string_view section, std::string_view key, std::string_view value);
    // The same, without turning the document round: a key that no one-key rewrite
    // ever wrote has no place in their order, and goes last (in a new section after
    // the others, or after the other keys of its section), leaving every other line
    // where it was.
    void append(std::string_view section, std::string_view key, std::string_view value);
    bool empty() const { return sections_.empty(); }
    // The document as a store, front of each list first (what a file of it reads as).
    ProfileStore as_store() const;
    // Replaces the file whole with the document, as ProfileStore::save does; false when
    // it could not be written, and the file is then as it was.
    bool write(const std::string& file_name) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::deque<Entry> entries;
        // Each entry's number, by its key with ASCII letters in lower case: entries
        // added at the deque's front are numbered down from 0, at its back up from 0.
        std::unordered_map<std::string, long> by_key;
        long front_number = 0;
        long back_number = 0;
    };
    // The section of the name, added at the front or the back of the file's order
    // when there is none; the same for the entry of the key in it.
    Section& section_named(std::string_view name, bool at_front);
    Entry& entry_of(Section& section, std::string_view key, bool at_front);

    std::deque<Section> sections_;
    // Every rewrite of the file reverses every list, so one mark says for all of them
    // whether the file's order is the stored one or its reverse.
    bool reversed_ = false;
};

}  // namespace kavlo

// Files of sections and keys, read whole, changed and written back one key at a time.
// Reading puts every section and entry at the front of its list and writing keeps
// list order, so each rewrite reverses the order of the file.
#pragma once
#include <cstdint>
#include <string>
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

// No operation touches a file with an empty name. A file is rewritten through a
// temporary file beside it (profile_temporary_name), which then replaces it whole.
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

// The temporary file a rewrite of file_name goes through: file_name and ".tmp".
std::string profile_temporary_name(const std::string& file_name);

}  // namespace kavlo

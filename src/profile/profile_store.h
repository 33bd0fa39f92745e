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

struct ProfileStore {
    std::vector<ProfileSection> sections;  // front of the list first
};

extern ProfileStore profile_store;

// Every operation returns quietly when its file can be neither read nor written, and
// never touches a file with an empty name: no caller checks a result.
std::uint32_t profile_load(const std::string& file_name);
std::uint32_t profile_save(const std::string& file_name);
std::uint32_t profile_clear();
// Copies at most 31 characters of the value into out (32 bytes); returns the length.
std::uint32_t profile_get(const char* section, const char* key, char* out, const std::string& file_name);
std::uint32_t profile_set(const char* section, const char* key, const char* value, const std::string& file_name);

}  // namespace kavlo

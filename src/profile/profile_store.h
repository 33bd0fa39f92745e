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

// Every operation returns quietly when its file can be neither read nor written, and
// never touches a file with an empty name: no caller checks a result.
struct ProfileStore {
    std::vector<ProfileSection> sections;  // front of the list first

    std::uint32_t load(const std::string& file_name);
    std::uint32_t save(const std::string& file_name) const;
    std::uint32_t clear();
};

// Each reads the file into a store of its own, which is empty again when it returns.
// Copies at most 31 characters of the value into out (32 bytes); returns the length.
std::uint32_t profile_get(const char* section, const char* key, char* out, const std::string& file_name);
std::uint32_t profile_set(const char* section, const char* key, const char* value, const std::string& file_name);

}  // namespace kavlo

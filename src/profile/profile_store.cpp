#include "profile/profile_store.h"

namespace kavlo {

ProfileStore profile_store;

std::uint32_t profile_load(const std::string&) { return 1; }
std::uint32_t profile_save(const std::string&) { return 1; }
std::uint32_t profile_clear() { profile_store.sections.clear(); return 1; }
std::uint32_t profile_get(const char*, const char*, char* out, const std::string&) { out[0] = 0; return 0; }
std::uint32_t profile_set(const char*, const char*, const char*, const std::string&) { return 1; }

}  // namespace kavlo

// The short rule texts of 05046.bin and the long texts of 05046rl.csv.
#pragma once
#include <cstdint>

namespace kavlo {

// Opens 05046.bin (already required by the caller) and builds the short-text index.
void load_rule_texts();
bool rule_texts_loaded();
// Releases the index and closes 05046.bin.
void release_rule_texts();

// Each returns a buffer of its own that the next call overwrites.
const char* rule_short_text(std::uint32_t rule);
const char* rule_long_text(std::uint32_t rule);

void reset_rule_texts();

}  // namespace kavlo

// The short rule texts of 05046.bin and the long texts of 05046rl.csv.
#pragma once
#include <cstdint>

namespace kavlo {

// Opens the short-text file for binary reading; false when it cannot be opened.
bool open_rule_text_file(const char* name);
// Builds the short-text index from the open file, which stays open for the run.
void load_rule_texts();
// True while the short-text file is open (with or without an index).
bool rule_texts_loaded();
// Releases the index and closes 05046.bin.
void release_rule_texts();

// Each returns a buffer of its own that the next call overwrites.
const char* rule_short_text(std::uint32_t rule);
const char* rule_long_text(std::uint32_t rule);

void reset_rule_texts();

}  // namespace kavlo

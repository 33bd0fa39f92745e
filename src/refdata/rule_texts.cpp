#include "refdata/rule_texts.h"

namespace kavlo {

void load_rule_texts() {}
bool rule_texts_loaded() { return false; }
void release_rule_texts() {}
const char* rule_short_text(std::uint32_t) { return ""; }
const char* rule_long_text(std::uint32_t) { return ""; }
void reset_rule_texts() {}

}  // namespace kavlo

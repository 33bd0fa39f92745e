#include "input/line.h"

#include <cstring>

namespace kavlo {

LineState line_state;

void clear_line_buffer() { std::memset(line_state.buffer, 0, sizeof line_state.buffer); }
void prepare_line() {}
int split_csv(FLD*, unsigned) { return 0; }
int split_fixed() { return 0; }
int split_tabs() { return 0; }

}  // namespace kavlo

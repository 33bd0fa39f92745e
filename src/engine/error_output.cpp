#include "engine/error_output.h"

namespace kavlo {

void write_column_header() {}
void write_error_line(std::string_view, std::string_view, unsigned, std::uint32_t, std::uint32_t) {}
void write_field_record() {}
void reset_error_output() {}

}  // namespace kavlo

/*
 * A reader that yields no input: opening and line reads return false whatever the arguments, byte
 * reads return -1.
 */
#include "input/line_reader.h"

namespace kavlo {

bool LineReader::open(const std::string&) { return false; }
void LineReader::close() {}
void LineReader::rewind() {}
bool LineReader::read_line(char*, std::size_t) { return false; }
int LineReader::next_byte() { return -1; }
int LineReader::peek_byte() { return -1; }

}  // namespace kavlo

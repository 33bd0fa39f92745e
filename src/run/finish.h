#pragma once

namespace kavlo {

struct Run;

// End of run: the console summary and the result keys of the information file.
void finish_run(Run& run, int argc, char** argv);

// The checksum byte as a signed byte widened to 32 bits, written unsigned.
unsigned checksum_text_value(unsigned char checksum);

}  // namespace kavlo

// The repair: a mended copy of a data file, of what can be mended without guessing.
//   - a byte-order mark is taken off;
//   - UTF-16 or UTF-32 text is written as plain text when every character is ASCII;
//   - CR-only or mixed line ends are made CR LF;
//   - blank rows and rows of separators only after the last record are removed;
//   - leading zeros are put back on the lines whose RECID reads 5046 (the mark of a
//     spreadsheet that read the column as a number), in values of digits only that are
//     shorter than their field and valid once padded (restorable() in tally.h).
// Nothing else changes: no letter of a value, no accent, no line split again. Every
// byte that is not mended is written as it was read.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tally.h"

namespace kavlo::doctor {

// One kind of change, where it was made.
struct Change {
    std::string what;  // "leading zeros put back in RECID"
    Sample where;      // text: "5046 to 05046" for values
};

struct Mending {
    std::vector<Change> changes;
    bool left_alone = false;   // wide text with characters that are not ASCII: copied as it is
    Tally after;               // the scan of what was written
};

// Mends the file whose scan is `before`, reading it again from `read` (which hands
// each piece of its bytes to the function it is given and returns false when a read
// fails) and handing the mended bytes to `write`. False when a read fails.
bool mend(const Tally& before, const Options& options,
          const std::function<bool(const std::function<void(std::string_view)>&)>& read,
          const std::function<void(std::string_view)>& write, Mending& mending);

}  // namespace kavlo::doctor

// The run's information file, 05046.INF (B.INF in automated mode). Its keys are set
// in memory as the run learns them, and the whole file is written at each point where
// the run must have them on disk: once start-up is done, when a data structure error
// ends the run, at the end, and when an internal error ends it. Each write replaces
// the file whole (ProfileDocument), so the file on disk is always one that a write
// made, holding this run's keys alone, and ten thousand keys cost one write.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "profile/profile_store.h"

namespace kavlo {

class InfoFile {
public:
    // What taking the file's name for this run found.
    enum class Taken { yes, in_use, not_removable };

    // The name set-up gives the file; its losses are shown as `shown_as`. Until a name
    // is given, and after forget(), nothing is written.
    void name(std::string file_name, std::string shown_as);
    const std::string& name() const { return name_; }
    const std::string& shown_as() const { return shown_as_; }
    // True while the run writes the file.
    bool named() const { return !name_.empty() && !forgotten_; }
    // The file is not this run's to write (it is one of the run's inputs, or another
    // run holds it); its name stays, for the messages that say so.
    void forget() { forgotten_ = true; }

    // Makes the name this run's: claims it against other runs in the same directory
    // (the claim is a file of the name and ".lock", gone with the process), then
    // removes what an earlier run left under the name, so that no key of an earlier
    // run can be read as this run's. in_use: another run holds the name, and nothing
    // was touched; not_removable: the old file could not be removed. A directory of
    // the name is no old information file: it stays, and the first write fails.
    // Without with_claim (the claim's file is one the run reads) the name is taken
    // unguarded.
    Taken take(bool with_claim = true);
    // The claim's file, held or not.
    std::string claim_file() const;
    // What take() found (yes before it is called).
    Taken taken() const { return taken_; }
    // The claim's file, while it is held; empty otherwise.
    std::string claim_name() const;
    // Gives the claim up, at the end of the run.
    void release() { claim_.give_up(); }

    void set(std::string_view section, std::string_view key, std::string_view value) {
        keys_.set(section, key, value);
    }
    void set_number(std::string_view section, std::string_view key, unsigned long value);
    // A key the program's first versions never wrote, set without changing the place
    // of any other (ProfileDocument::append).
    void append_number(std::string_view section, std::string_view key, unsigned long value);

    // Writes every key set so far; throws OutputLost (naming shown_as()) when the file
    // cannot be written, and it is then as the last write left it.
    void write();
    // An internal error's key, added to what the last write put on disk (keys set
    // since then belong to a step that did not finish) and written; a file that cannot
    // take it is left as it was, since the error is being reported already.
    void write_after_last(std::string_view section, std::string_view key, std::string_view value);

private:
    std::string name_;
    std::string shown_as_;
    bool forgotten_ = false;
    Taken taken_ = Taken::yes;
    ProfileDocument keys_;     // every key set
    ProfileDocument written_;  // what the last write put on disk
    ExclusiveClaim claim_;
};

}  // namespace kavlo

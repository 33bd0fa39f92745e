// Built for size: this unit runs once a run.
#include "run/info_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/faults.h"

namespace kavlo {

namespace {

constexpr char CLAIM_SUFFIX[] = ".lock";

// False when something other than a directory is still there under the name.
bool remove_unless_directory(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::file_status status = fs::symlink_status(name, failed);
    if (!fs::exists(status) || fs::is_directory(status)) return true;
    if (std::remove(name.c_str()) == 0) return true;
    return !fs::exists(fs::symlink_status(name, failed));
}

}  // namespace

void InfoFile::name(std::string file_name, std::string shown_as) {
    name_ = std::move(file_name);
    shown_as_ = std::move(shown_as);
    forgotten_ = false;
}

// A claim that cannot be made at all (a directory that cannot be written, where no
// file of this run can be made either) guards nothing, and the run goes on to fail
// on its first write as it would have.
InfoFile::Taken InfoFile::take(bool with_claim) {
    if (!named()) return taken_ = Taken::yes;
    if (with_claim && claim_.take(claim_file()) == ExclusiveClaim::Outcome::held_elsewhere) {
        forget();
        return taken_ = Taken::in_use;
    }
    return taken_ = remove_unless_directory(name_) ? Taken::yes : Taken::not_removable;
}

std::string InfoFile::claim_file() const { return name_ + CLAIM_SUFFIX; }

std::string InfoFile::claim_name() const { return claim_.held() ? claim_file() : std::string(); }

void InfoFile::set_number(std::string_view section, std::string_view key, unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    set(section, key, text);
}

void InfoFile::append_number(std::string_view section, std::string_view key, unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    keys_.append(section, key, text);
}

void InfoFile::write() {
    if (!named()) return;
    if (!keys_.write(name_)) throw OutputLost{shown_as_};
    written_ = keys_;
}

void InfoFile::write_after_last(std::string_view section, std::string_view key, std::string_view value) {
    if (!named()) return;
    keys_ = written_;
    set(section, key, value);
    if (keys_.write(name_)) written_ = keys_;
}

}  // namespace kavlo

// fuzz_profile: an information file of arbitrary bytes, left by an earlier run, gets
// one key set as a run sets its keys. The set must succeed; the file written must be
// whole (sections of "[name]" and "key=value" lines, each ending CR LF, each section
// closed by an empty line) with no temporary file left; the key must read back when
// its section and key are the only ones of their names; and the file must come back
// byte for byte after two more rewrites (each reverses it), when no line of it holds
// a CR or comes near the 1023-character read. The same bytes, cut at each byte 0x01
// into sections, keys and values, are then set in a ProfileDocument and, one key at
// a time, with profile_set in a fresh file: the document written must be that file,
// byte for byte (where a rewrite reads back what it wrote: texts without line ends,
// keys without "=", names without "]", lines well under 1023 characters). Faults show
// as sanitizer reports or as "fuzz_profile: ..." and an abort.
//
// Build and run (clang, preset "fuzz"):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_profile
//   mkdir -p build-fuzz/corpus/profile
//   build-fuzz/fuzz/fuzz_profile -dict=fuzz/dictionaries/profile.dict -max_total_time=120 \
//       build-fuzz/corpus/profile fuzz/seeds/profile
// Reproduce a crash with build-fuzz/fuzz/fuzz_profile <crash-file>.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "profile/profile_store.h"

namespace {

using namespace kavlo;

const char* const INFO = "fuzz.INF";

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_profile: %s\n", what);
    std::abort();
}

std::string read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(name, "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) fail("cannot write the input");
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The lines of a file written by the store, each without its CR LF; false when a
// line lacks one.
bool written_lines(const std::string& text, std::vector<std::string>& lines) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return true;
}

// Sections and their entries in file order; fails unless the file has the store's
// shape.
struct Section {
    std::string name;
    std::vector<std::string> keys;
};

std::vector<Section> check_shape(const std::string& text, bool& plain) {
    std::vector<std::string> lines;
    if (!written_lines(text, lines)) fail("a line does not end with CR LF");
    std::vector<Section> sections;
    plain = true;
    bool open = false;
    for (const std::string& line : lines) {
        if (line.find('\r') != std::string::npos || line.size() > 1000) plain = false;
        if (!open) {
            if (line.size() < 2 || line.front() != '[' || line.back() != ']')
                fail("a section does not start with [name]");
            if (line.find(']') != line.size() - 1) fail("a section name holds ]");
            sections.push_back({line.substr(1, line.size() - 2), {}});
            open = true;
        } else if (line.empty()) {
            open = false;
        } else {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos) fail("an entry without =");
            sections.back().keys.push_back(line.substr(0, equals));
        }
    }
    if (open) fail("the last section is not closed by an empty line");
    return sections;
}

void check_no_temporary() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) fail("a temporary file was left behind");
    }
}

// A text as a one-key rewrite reads it back whole: no byte that ends or cuts a line,
// none of `banned`, and short.
std::string readable(std::string text, const char* banned) {
    std::string kept;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != '\0' && std::strchr(banned, c) == nullptr) kept += c;
    return kept.substr(0, 300);
}

// The document and as many one-key rewrites of a fresh file give the same file.
void check_document(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size && parts.size() < 61; ++i) {
        if (data[i] == 0x01) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    std::filesystem::remove("rewritten.INF");
    ProfileDocument document;
    bool any = false;
    for (std::size_t i = 0; i + 2 < parts.size(); i += 3) {
        const std::string section = readable(parts[i], "]"), key = readable(parts[i + 1], "=[");
        const std::string value = readable(parts[i + 2], "");
        if (profile_set(section.c_str(), key.c_str(), value.c_str(), "rewritten.INF") != 1) fail("a rewrite failed");
        document.set(section, key, value);
        any = true;
    }
    if (!document.write("written.INF")) fail("the document was not written");
    if (read_file("written.INF") != (any ? read_file("rewritten.INF") : "")) fail("the document is not the rewritten file");
    check_no_temporary();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kavlo::fuzz::lay_scratch_with_kit("profile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kavlo::fuzz::InScratch in_scratch;
    write_file(INFO, data, size);
    if (profile_set("Main", "ExitCode", "1", INFO) != 1) fail("profile_set failed on a readable file");
    check_no_temporary();
    const std::string written = read_file(INFO);
    bool plain = false;
    const std::vector<Section> sections = check_shape(written, plain);

    const Section* only = nullptr;
    unsigned mains = 0;
    for (const Section& section : sections)
        if (same_name(section.name, "Main")) {
            ++mains;
            only = &section;
        }
    if (mains == 0) fail("the section set is missing");
    if (mains == 1) {
        unsigned keys = 0;
        for (const std::string& key : only->keys) keys += same_name(key, "ExitCode");
        if (keys == 0) fail("the key set is missing");
        char value[32];
        if (keys == 1 && (profile_get("Main", "ExitCode", value, INFO) != 1 || std::strcmp(value, "1") != 0))
            fail("the key set does not read back");
    }

    if (plain) {
        for (int i = 0; i < 2; ++i) {
            ProfileStore store;
            store.load(INFO);
            if (store.save(INFO) != 1) fail("a rewrite failed");
        }
        check_no_temporary();
        if (read_file(INFO) != written) fail("two rewrites do not give the file back");
    }
    check_document(data, size);
    return 0;
}

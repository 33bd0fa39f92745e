/*
 * Fills a KitTexts from two files, a binary one of short texts and a comma-separated one of long
 * texts, and looks the texts up by rule number. Each reader loads its file whole, then adds to its
 * own map, and records the source path only once parsing is over. The lookups return null for a
 * rule that has no text, so a caller can fall back on another.
 */
#include "kit_texts.h"

#include <string_view>

#include "tool_files.h"

namespace kavlo::report {

namespace {

constexpr std::size_t TEXT_BYTES = 32;
// Far beyond any kit's texts (300 rules take 11 KB and 100 KB): a bigger file is
// no kit file, and is not read.
constexpr std::uint64_t KIT_FILE_LIMIT = 64 << 20;

bool read_whole(const std::filesystem::path& path, std::string& bytes, std::string& problem) {
    return tools::read_input(path, KIT_FILE_LIMIT, bytes, problem);
}

// Needs four bytes from `at` on, which the caller must have checked. The cast to unsigned char
// keeps a byte such as 0xFF at 255 where char is signed.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    auto b = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(bytes[at + i])}; };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

}  // namespace

const std::string* KitTexts::short_text(std::uint32_t rule) const {
    auto it = short_texts.find(rule);
    return it == short_texts.end() ? nullptr : &it->second;
}

const std::string* KitTexts::long_text(std::uint32_t rule) const {
    auto it = long_texts.find(rule);
    return it == long_texts.end() ? nullptr : &it->second;
}

// False means nothing was taken. A file cut short still gives true, with the texts before the cut
// kept and `problem` set.
bool read_short_texts(const std::filesystem::path& path, KitTexts& texts, std::string& problem) {
    std::string bytes;
    if (!read_whole(path, bytes, problem)) return false;
    if (bytes.size() < 4) {
        problem = "shorter than its count of texts";
        return false;
    }
    const std::uint64_t n = big_endian(bytes, 0);
    // All rule numbers come first, then all texts: with n = 300 the texts start at byte 1204 and
    // end at 10804.
    const std::uint64_t texts_start = 4 + 4 * n;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t text_at = texts_start + TEXT_BYTES * i;
        // The numbers lie before the texts, so this check covers the read of the rule number too.
        if (text_at + TEXT_BYTES > bytes.size()) {
            problem = "cut short: " + std::to_string(i) + " of its " + std::to_string(n) + " texts are in it";
            break;
        }
        std::uint32_t rule = big_endian(bytes, 4 + 4 * i);
        std::string_view text(bytes.data() + text_at, TEXT_BYTES);
        text = text.substr(0, text.find('\0'));
        // emplace keeps the first text when a rule number occurs twice.
        texts.short_texts.emplace(rule, std::string(text));
    }
    texts.short_source = path;
    return true;
}

bool read_long_texts(const std::filesystem::path& path, KitTexts& texts, std::string& problem) {
    std::string bytes;
    if (!read_whole(path, bytes, problem)) return false;
    std::string_view rest = bytes;
    auto next_line = [&rest](std::string_view& line) {
        if (rest.empty()) return false;
        std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return true;
    };
    std::string_view line;
    next_line(line);  // the header is never a rule
    while (next_line(line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t pos = line.find_first_not_of(" \t");
        if (pos == std::string_view::npos || line[pos] < '0' || line[pos] > '9') continue;
        std::uint64_t rule = 0;
        // Stopping once the value passes 32 bits keeps a long run of digits from wrapping round to
        // a valid rule.
        for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && rule <= UINT32_MAX; ++pos)
            rule = rule * 10 + static_cast<unsigned>(line[pos] - '0');
        if (rule > UINT32_MAX) continue;
        std::size_t comma = std::string_view::npos;
        // The text is all that follows the fourth comma, so commas within it survive.
        for (int i = 0; i < 4; ++i) {
            comma = line.find(',', comma == std::string_view::npos ? 0 : comma + 1);
            if (comma == std::string_view::npos) break;
        }
        if (comma == std::string_view::npos) continue;
        std::string_view text = line;
        text.remove_prefix(comma + 1);
        if (!text.empty() && text.front() == '"') text.remove_prefix(1);
        if (!text.empty() && text.back() == '"') text.remove_suffix(1);
        texts.long_texts.emplace(static_cast<std::uint32_t>(rule), std::string(text));
    }
    texts.long_source = path;
    return true;
}

}  // namespace kavlo::report

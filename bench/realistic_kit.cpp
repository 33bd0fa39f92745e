/*
 * Invents code lists from seeded number sequences, merges three of them into the sample kit's
 * entry lines and writes the kit's five text files. The sample files are read in full before the
 * merge, the merged text is built in memory, and writing comes last, so a sample that cannot be
 * opened leaves the output directory as it was. Each list has a sequence of its own, so a change
 * to one list leaves the others' draws alone. Within a list each draw moves the sequence on, so an
 * added or removed draw changes what follows it.
 */
#include "realistic_kit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace kavlo::bench {

namespace {

// A fixed sequence of numbers (splitmix64), so that the kit is the same on every
// platform and every run.
class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Only the counter is kept between calls; the mixing below works on the copy z. The sum
        // wraps round at 64 bits, which is well defined for an unsigned type.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, so n must not be 0. Callers add their own lowest value: 1 + below(9) is 1
    // to 9.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    template <std::size_t N>
    const char* pick(const char* const (&words)[N]) { return words[below(N)]; }

private:
    std::uint64_t state_;
};

struct Entry {
    std::string code;
    std::string description;
};

// The set-filling loops end only once they hold this many different codes, so a count must stay
// well under what its code shape allows: 8100 occupation codes, 8910 industry codes and 19800
// subject codes. POSTCODES is a ceiling instead, and that list may end below it.
constexpr std::size_t LONG_LIST_CODES = 600;
constexpr std::size_t POSTCODES = 3300;
constexpr std::size_t SUBJECT_CODES = 1500;

// add_lines writes descriptions without quotes, so no word in these tables may hold a comma or a
// line break. A table's length also sets which word a draw picks.
const char* const activities[] = {
    "Manufacture of", "Wholesale of", "Retail sale of", "Repair of", "Installation of",
    "Rental of", "Processing of", "Distribution of", "Growing of", "Research in",
    "Printing of", "Recycling of",
};
const char* const goods[] = {
    "timber products", "flat glass", "agricultural machinery", "knitted textiles", "paper products",
    "electrical equipment", "medical instruments", "soft drinks", "dairy products", "office furniture",
    "packaged software", "plastic packaging", "cereals", "metal structures", "leather footwear",
    "clocks and watches", "games and toys", "jewellery", "ceramic tiles", "motor vehicle parts",
    "fresh fish", "bakery products", "musical instruments", "sports goods", "pharmaceuticals",
};
const char* const grades[] = {
    "Senior", "Assistant", "Technical", "Trainee", "Principal", "Specialist", "Graduate",
    "Associate", "Chartered", "Community", "Clinical", "Field",
};
const char* const occupations[] = {
    "engineers", "accountants", "designers", "nurses", "teachers", "analysts", "officers",
    "technicians", "managers", "scientists", "librarians", "surveyors", "planners", "therapists",
    "clerks", "inspectors", "editors", "programmers", "buyers", "advisers", "researchers",
};
const char* const town_starts[] = {
    "Ash", "Brack", "Cald", "Dun", "Els", "Fallow", "Glen", "Harrow", "Ivel", "Junip", "Kes",
    "Linden", "Marrow", "North", "Oak", "Pendle", "Queens", "Ravens", "Salt", "Thorn", "Upper",
    "Vale", "Wester", "Yew",
};
const char* const town_ends[] = {"ford", "ton", "bury", "wick", "mere", "ham", "ley", "field", "holt", "more"};
const char* const subject_areas[] = {
    "Applied", "Historical", "Comparative", "Experimental", "Environmental", "Computational",
    "Clinical", "Theoretical", "Industrial", "Social", "Marine", "Regional",
};
const char* const subjects[] = {
    "chemistry", "law", "linguistics", "geography", "economics", "physics", "design", "music",
    "biology", "mathematics", "philosophy", "archaeology", "nursing", "architecture", "statistics",
    "education", "engineering", "theology", "psychology", "drama",
};

// Pads with zeros on the left: 7 at width 2 gives "07". The width is a minimum, so a larger value
// would lengthen the code; callers keep their values within it.
std::string digits(std::uint64_t value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
    return text;
}

// Occupation codes: major group 1 to 9, sub-major group 1 to 9, two more digits, 0.
std::vector<Entry> occupation_list(std::uint64_t seed) {
    Sequence seq(seed);
    std::set<std::string> codes;
    // The set drops repeated draws and keeps the codes sorted. Draws of 3, 5 and 7 give "3" + "5"
    // + "07" + "0", that is 35070.
    while (codes.size() < LONG_LIST_CODES)
        codes.insert(digits(1 + seq.below(9), 1) + digits(1 + seq.below(9), 1) + digits(seq.below(100), 2) + "0");
    std::vector<Entry> list;
    // Descriptions are drawn after the codes, in code order, and may repeat; only the codes are
    // unique.
    for (const std::string& code : codes)
        list.push_back({code, std::string(seq.pick(grades)) + " " + seq.pick(occupations)});
    return list;
}

// Industry codes: a division 01 to 99 and a class 10 to 99.
std::vector<Entry> industry_list() {
    Sequence seq(2007);
    std::set<std::string> codes;
    while (codes.size() < LONG_LIST_CODES) codes.insert(digits(1 + seq.below(99), 2) + digits(10 + seq.below(90), 2));
    std::vector<Entry> list;
    for (const std::string& code : codes)
        list.push_back({code, std::string(seq.pick(activities)) + " " + seq.pick(goods)});
    return list;
}

// Outward codes: an area of one or two letters and districts numbered from 1, a few
// central districts with a letter after the number (EC1A); never an area ZZ, which
// the faulty records use for a postcode that no kit lists.
std::vector<Entry> postcode_list() {
    Sequence seq(3300);
    // Z is missing from both strings, which is what keeps the area ZZ out.
    const std::string firsts = "ABCDEFGHKLMNOPRSTWY", seconds = "ABCDEFGHKLMNOPRSTWY";
    std::vector<std::string> areas = {"B", "E", "G", "L", "M", "N", "S", "W"};
    for (char a : firsts)
        for (char b : seconds)
            if (seq.below(3) == 0) areas.push_back(std::string{a, b});
    std::vector<Entry> list;
    // Single-letter areas stand first, so reaching the ceiling cuts off two-letter areas at the
    // end. Those at even places (B, G, M and S) also get nine lettered districts after their
    // first: B1, B1A, B1B and so on to B1W, then B2.
    for (std::size_t i = 0; i < areas.size() && list.size() < POSTCODES; ++i) {
        std::string town = std::string(seq.pick(town_starts)) + seq.pick(town_ends);
        // Gives 8 to 47 districts, all sharing the area's one town. Two letters and two digits
        // just fit the four-character limit below, which would end an area early if the range grew
        // past 99.
        std::uint64_t districts = 8 + seq.below(40);
        for (std::uint64_t d = 1; d <= districts && list.size() < POSTCODES; ++d) {
            std::string code = areas[i] + std::to_string(d);
            if (code.size() > 4) break;
            list.push_back({code, town});
            if (d == 1 && areas[i].size() == 1 && i % 2 == 0)
                for (char suffix : std::string("ABEHMNPRW"))
                    if (list.size() < POSTCODES) list.push_back({code + suffix, town + " central"});
        }
    }
    // The areas were not built in order, so the codes are sorted here by character, not by number:
    // B1, B10, B1A, B2.
    std::sort(list.begin(), list.end(), [](const Entry& x, const Entry& y) { return x.code < y.code; });
    return list;
}

std::vector<Entry> subject_list() {
    Sequence seq(1500);
    // I, O, U and Z are left out. A code is one of these letters and a number from 100 to 999,
    // such as C412.
    const std::string letters = "ABCDEFGHJKLMNPQRSTVWXY";
    std::set<std::string> codes;
    while (codes.size() < SUBJECT_CODES) codes.insert(letters[seq.below(letters.size())] + digits(100 + seq.below(900), 3));
    std::vector<Entry> list;
    for (const std::string& code : codes)
        list.push_back({code, std::string(seq.pick(subject_areas)) + " " + seq.pick(subjects)});
    return list;
}

bool read_file(const std::string& path, std::string& text, std::string& failure) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failure = "cannot read " + path;
        return false;
    }
    std::ostringstream all;
    // An empty file sets the fail bit on this stream, but its text is still a valid empty string,
    // so the file counts as read.
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool write_file(const std::string& path, const std::string& text, std::string& failure) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes what is still buffered, so the test after it also catches a disk that fills
    // up at the last moment.
    out.close();
    if (!out) failure = "cannot write " + path;
    return static_cast<bool>(out);
}

void add_lines(std::string& text, const char* field, const std::vector<Entry>& list) {
    for (const Entry& entry : list) text += std::string(field) + "," + entry.code + "," + entry.description + "\n";
}

}  // namespace

bool write_realistic_kit(const std::string& out_dir, const std::string& sample_kit_dir,
                         RealisticKitCounts& counts, std::string& failure) {
    std::string sample_entries, rules, short_texts;
    if (!read_file(sample_kit_dir + "/05046va.csv", sample_entries, failure) ||
        !read_file(sample_kit_dir + "/05046rl.csv", rules, failure) ||
        !read_file(sample_kit_dir + "/short_texts.txt", short_texts, failure))
        return false;

    // Ties a generated list to its field name and to the count it reports. The places list below
    // points at these elements, so they must stay where they are until the entries are joined.
    struct Grown {
        const char* field;
        std::vector<Entry> list;
        std::size_t* count;
        bool placed = false;
    };
    Grown grown[] = {
        {"SOCTRAK", occupation_list(2010), &counts.occupations},
        {"PROFSOCT", occupation_list(2020), &counts.study_occupations},
        {"SIC2007", industry_list(), &counts.industries},
    };
    // The sample's lines in their order; a grown list takes the place of its field's
    // first line, and keeps the sample's X code after its own codes.
    std::vector<std::string> kept;
    std::vector<std::pair<std::size_t, Grown*>> places;  // the kept line each list goes before
    std::istringstream lines(sample_entries);
    for (std::string line; std::getline(lines, line);) {
        // Without a comma, find gives npos and the whole line is the field, so a blank line is
        // simply kept.
        std::string field = line.substr(0, line.find(','));
        Grown* list = nullptr;
        for (Grown& g : grown)
            if (field == g.field) list = &g;
        if (!list) {
            kept.push_back(line);
            continue;
        }
        std::size_t from = field.size() + 1;
        // With no second comma the length is huge and substr stops at the line's end, so the rest
        // of the line is the code.
        std::string code = line.substr(from, line.find(',', from) - from);
        // The test for empty is needed because an empty code would also pass as nothing but X.
        // Other sample codes of a grown field are dropped.
        if (!code.empty() && code.find_first_not_of('X') == std::string::npos)
            list->list.push_back({code, "Not applicable"});
        // The number of lines kept so far is the index of the next one: after 40 kept lines, the
        // list goes before kept[40]. Later lines of the same field do not move it.
        if (!list->placed) places.emplace_back(kept.size(), list);
        list->placed = true;
    }
    // A grown field that the sample does not mention goes after the last kept line.
    for (Grown& g : grown)
        if (!g.placed) places.emplace_back(kept.size(), &g);
    std::string entries;
    // Runs one step past the last kept line, so that lists placed at the end are written too.
    // Lists with the same place come out in the order they were placed.
    for (std::size_t i = 0; i <= kept.size(); ++i) {
        for (const auto& [at, g] : places)
            if (at == i) add_lines(entries, g->field, g->list);
        if (i < kept.size()) entries += kept[i] + "\n";
    }
    // Counted after the merge, so the sample's X codes are included: 600 codes and one X code give
    // 601.
    for (Grown& g : grown) *g.count = g.list.size();
    // Each entry was ended with a line feed, even where the sample's last line had none, so
    // counting them counts the lines.
    counts.valid_entries = static_cast<std::size_t>(std::count(entries.begin(), entries.end(), '\n'));

    std::string postcodes, subject_codes;
    std::vector<Entry> outward = postcode_list(), subject = subject_list();
    add_lines(postcodes, "POSTCODE", outward);
    add_lines(subject_codes, "SUBJCODE", subject);
    counts.postcodes = outward.size();
    counts.subject_codes = subject.size();

    // Stops at the first file that fails, which `failure` then names; files written before it
    // stay, and the counts are already filled in.
    return write_file(out_dir + "/05046va.csv", entries, failure) &&
           write_file(out_dir + "/postcode.csv", postcodes, failure) &&
           write_file(out_dir + "/subjcode.csv", subject_codes, failure) &&
           write_file(out_dir + "/05046rl.csv", rules, failure) &&
           write_file(out_dir + "/short_texts.txt", short_texts, failure);
}

}  // namespace kavlo::bench

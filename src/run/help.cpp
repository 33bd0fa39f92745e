// Built for size: this unit runs once a run.
#include "run/help.h"

#include <cstdio>
#include <cstring>

#include "run/run.h"
#include "run/version.h"

namespace kavlo {

namespace {

// For a person: what the program does, the switches most runs need (every switch is
// in the manual page and the guide's section 8), the exit status and where to read
// more. The usage text of a run without arguments stays as it always was.
constexpr char HELP_TEXT[] =
    "Usage: kavlo-validate <datafile> [switches]\n"
    "Checks every record of a data file of the leavers' survey against the collection's\n"
    "300 rules. Each rule a record breaks is listed in the error file 05046.err, and the\n"
    "run's counts are kept in 05046.INF. The kit (05046va.csv, postcode.csv, subjcode.csv,\n"
    "and 05046.bin for -x) is read from the current directory, and the outputs are written\n"
    "there.\n"
    "\n"
    "A switch is a dash and one letter, capital or small, with its value glued on: -e500,\n"
    "-tf, -p../ref/ (with a space before it, a value is taken for a second data file).\n"
    "  -e<n>      stop once n errors are counted (default 1000); -e0 checks the whole file\n"
    "  -w<n>      the warning level (default 10); -w9 lists and counts the warnings too\n"
    "  -x         each error line with its rule's short text (reads 05046.bin)\n"
    "  -uc, -uf   the error file with each rule's full text, comma-separated or fixed-length\n"
    "  -h         the error file in database input format (-h is not help)\n"
    "  -r         the raw error file, without its column header\n"
    "  -v         verbose: a line for every field checked\n"
    "  -tc, -tf, -tt  the data file is comma-separated (default), fixed-length or\n"
    "             tab-separated\n"
    "  -i<n>      don't check field n, 1 to 65 (repeatable); with -n, check only those\n"
    "  -j<n>      ignore rule n (repeatable, up to 64 rules)\n"
    "  -p<dir>    where postcode.csv and subjcode.csv are looked for when they are not in\n"
    "             the current directory (default ../); end it with a slash\n"
    "  -y         go on after a data structure error\n"
    "  -q         quiet: no progress marks\n"
    "  -b         wait for a key before the program ends\n"
    "  -g<d>      the country: 1 England, 2 Scotland, 3 Wales, 4 Northern Ireland\n"
    "  -f<n> -o<file>  automated mode for a calling system, batch n (give -f first)\n"
    "  --help     this text\n"
    "  --version  the program's version and the rules' version\n"
    "\n"
    "Exit status: 1 no error was found; 0 errors were found, or a data structure error\n"
    "ended the run; 255 the run stopped without a verdict (a bad command line, a file that\n"
    "cannot be opened, read or written); in automated mode 2 to 6, the internal error's\n"
    "number.\n"
    "\n"
    "More: man kavlo-validate, and the guide (guide.md, beside the README). kavlo-report\n"
    "05046.err makes a page of the errors; kavlo-kit explain <rule> tells one rule.\n";

}  // namespace

// Looks at arguments from 1 on, since argv[0] is the program's own name, and wants an exact match,
// so "--Help" or "--helpme" is not taken. With "x.csv --version --help" the answer is "--version",
// the earlier one. The result points to a string literal, not into argv, so the caller has nothing
// to free.
const char* help_asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // strcmp needs a real string, so a null entry is passed over instead of ending the search.
        if (argv[i] == nullptr) continue;
        if (std::strcmp(argv[i], "--help") == 0) return "--help";
        if (std::strcmp(argv[i], "--version") == 0) return "--version";
    }
    return nullptr;
}

// The pointer goes straight to strcmp, so help_asked's nullptr must be sorted out before this
// call. Whatever is not "--help" gets the two version lines, so a new question added to help_asked
// needs a branch of its own here.
int answer_help(Run& run, const char* asked) {
    ConsoleStream& out = run.console.out;
    if (std::strcmp(asked, "--help") == 0) {
        out.put(HELP_TEXT);
    } else {
        // The program and its rules carry separate version numbers, so each gets a line.
        out.printf("kavlo-validate %s\n", PROGRAM_VERSION);
        out.printf("Validation Rules Version %s\n", RULES_VERSION);
    }
    // The flush has to come before the check: text still in a buffer has not met a full disk or a
    // closed pipe yet. The error flag of stdout stays set once raised, so one look covers the
    // earlier writes too. As a POSIX exit status, -1 is seen as 255, the value the help text gives
    // for a run without a verdict.
    out.flush();
    return std::ferror(stdout) ? -1 : 0;
}

}  // namespace kavlo

// Rules that hold throughout: getopt_long does the scanning (glibc's on
// Linux, mingw-w64's on Windows, which share the GNU conventions); its own
// messages are off, and every fault it reports becomes one line of ours.
// The first fault ends the parse. getopt_long keeps its place in globals, so
// each parse starts it afresh (optind = 0 re-initialises both versions).
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "io/file_identity.h"
#include "run_plan.h"

namespace cli {

namespace {

// Values of the options that have only a long spelling: past every byte, so
// that none can be taken for a short option's letter.
enum LongOnly : int { kNoLinks = 256, kUtf8, kSync, kThreads, kVerbose, kHelp, kVersion, kFilesFrom, kNull };
constexpr int kFolder = 'd';
constexpr int kRecursive = 'r';

constexpr option kLongOptions[] = {
    {"no-links", no_argument, nullptr, kNoLinks},
    {"utf8", no_argument, nullptr, kUtf8},
    {"sync", no_argument, nullptr, kSync},
    {"threads", required_argument, nullptr, kThreads},
    {"verbose", no_argument, nullptr, kVerbose},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"null", no_argument, nullptr, kNull},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' makes a missing value a fault of its own, apart from an
// unknown option.
constexpr const char* kShortOptions = ":d:r";

constexpr const char* kFilesFromFault = "--files-from needs a file; - reads the list from standard input";
const std::string kThreadsFault = "--threads needs a number from 1 to " + std::to_string(detagger::kMaxThreadCount);

bool parseThreads(std::string_view text, std::optional<unsigned>& threads) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > detagger::kMaxThreadCount) {
        return false;
    }
    threads = value;
    return true;
}

CommandLine usageError(std::string fault) {
    CommandLine line;
    line.fault = std::move(fault);
    return line;
}

// What getopt_long stopped at, in words. It returns ':' or '?' depending on
// the version for the same fault, so the fault is told from the option
// itself: one that needs a value lacked it, one that takes none was given
// one, anything else is unknown.
constexpr const char* kNameHint = "; put -- before a name that starts with -";

// Whether a word of the command line that the parse took for options (one
// before any "--") names an existing file and holds what was not
// understood: then it was most likely meant as a name.
bool namesAFile(const std::vector<std::string>& words, std::string_view unknown) {
    for (std::size_t i = 1; i < words.size() && words[i] != "--"; ++i) {
        const std::string& word = words[i];
        if (word.size() > 1 && word[0] == '-' && word.find(unknown, unknown[0] == '-' ? 0 : 1) != std::string::npos &&
            detagger::identifyPath(word)) {
            return true;
        }
    }
    return false;
}

std::string faultAt(char* const* argv, const std::vector<std::string>& words) {
    if (optopt == 0) {
        // An unknown long option, which getopt_long has stepped past.
        std::string_view spelled = argv[optind - 1];
        const std::string option(spelled.substr(0, spelled.find('=')));
        return "unknown option " + option + (namesAFile(words, option) ? kNameHint : "");
    }
    if (optopt == kFolder) {
        return "-d needs a folder";
    }
    if (optopt == kThreads) {
        return kThreadsFault;
    }
    if (optopt == kFilesFrom) {
        return kFilesFromFault;
    }
    const auto known = std::find_if(std::begin(kLongOptions), std::end(kLongOptions),
                                    [](const option& o) { return o.name != nullptr && o.val == optopt; });
    if (known != std::end(kLongOptions)) {
        return "--" + std::string(known->name) + " takes no value";
    }
    const auto letter = static_cast<unsigned char>(optopt);
    if (optopt > 0 && optopt < 0x80 && std::isgraph(letter)) {
        const std::string option(1, static_cast<char>(letter));
        return "unknown option -" + option + (namesAFile(words, option) ? kNameHint : "");
    }
    // A letter outside ASCII: most likely a file name that starts with "-".
    return std::string("unknown option") + kNameHint;
}

// How one option taken from the command line leaves the parse.
enum class Taken {
    GoesOn,
    Ends,           // --help, --version or a fault, as the line now says
    NotUnderstood,  // what getopt_long stopped at, for faultAt to word
};

// Ends the parse with `fault` as what the line says.
Taken endWith(CommandLine& line, std::string fault) {
    line = usageError(std::move(fault));
    return Taken::Ends;
}

// The option getopt_long returned as `code` (its value in optarg), into
// `line`; `batch` is set by -d, which decides the form.
Taken takeOption(int code, CommandLine& line, bool& batch) {
    Options& options = line.options;
    switch (code) {
    case kNoLinks:
        options.includeLinks = false;
        return Taken::GoesOn;
    case kUtf8:
        options.encoding = detagger::OutputEncoding::Utf8;
        return Taken::GoesOn;
    case kSync:
        options.durability = detagger::Durability::Synced;
        return Taken::GoesOn;
    case kThreads:
        if (!parseThreads(optarg, options.threads)) {
            return endWith(line, kThreadsFault);
        }
        return Taken::GoesOn;
    case kVerbose:
        options.verbose = true;
        return Taken::GoesOn;
    case kFolder:
        if (*optarg == '\0') {
            return endWith(line, "-d needs a folder");
        }
        options.folder = optarg;
        batch = true;
        return Taken::GoesOn;
    case kRecursive:
        options.recursive = true;
        return Taken::GoesOn;
    case kFilesFrom:
        if (*optarg == '\0') {
            return endWith(line, kFilesFromFault);
        }
        // A second list would silently drop the first one's pages.
        if (!options.pageList.empty()) {
            return endWith(line, "--files-from is given twice; one list holds every page");
        }
        options.pageList = optarg;
        return Taken::GoesOn;
    case kNull:
        options.nullSeparated = true;
        return Taken::GoesOn;
    case kHelp:
        line.action = Action::ShowHelp;
        return Taken::Ends;
    case kVersion:
        line.action = Action::ShowVersion;
        return Taken::Ends;
    default:
        return Taken::NotUnderstood;
    }
}

// The form the options and `operands` make together, once every option is
// taken: the batch (-d) or one INPUT into one OUTPUT.
CommandLine takeOperands(CommandLine line, bool batch, std::vector<std::string> operands) {
    Options& options = line.options;
    if (options.nullSeparated && options.pageList.empty()) {
        return usageError("--null goes with --files-from");
    }
    if (batch) {
        if (operands.empty() && options.pageList.empty()) {
            return usageError("expected at least one INPUT after -d DIR");
        }
        if (std::find(operands.begin(), operands.end(), kStdio) != operands.end()) {
            return usageError("- (standard input) has no name to give its text; convert it on its own");
        }
        options.inputs = std::move(operands);
        line.action = Action::ConvertBatch;
        return line;
    }
    if (!options.pageList.empty()) {
        return usageError("--files-from goes with -d DIR");
    }
    if (options.recursive) {
        return usageError("-r goes with -d DIR");
    }
    if (operands.size() != 2) {
        return usageError("expected INPUT and OUTPUT");
    }
    options.inputs = {operands[0]};
    options.output = operands[1];
    line.action = Action::Convert;
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    // getopt_long reorders the pointers (operands go last), never the text.
    std::vector<std::string> words(arguments);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    CommandLine line;
    bool batch = false;
    optind = 0;
    opterr = 0;
    for (int code; (code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
        switch (takeOption(code, line, batch)) {
        case Taken::GoesOn:
            break;
        case Taken::Ends:
            return line;
        case Taken::NotUnderstood:
            return usageError(faultAt(argv.data(), arguments));
        }
    }
    return takeOperands(std::move(line), batch,
                        std::vector<std::string>(argv.begin() + std::min(optind, argc), argv.begin() + argc));
}

std::string helpText() {
    return "Usage: detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] INPUT OUTPUT\n"
           "       detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] [-r] -d DIR INPUT...\n"
           "       detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] [-r] -d DIR\n"
           "                    [--null] --files-from=FILE [INPUT...]\n"
           "Convert the HTML document INPUT (Windows-1252) into the text file OUTPUT,\n"
           "or each INPUT into DIR/NAME.txt (NAME: its file name without its extension).\n"
           "\n"
           "  --no-links   drop double-quoted values inside tags instead of writing\n"
           "               them as \"[ value ]\" notes\n"
           "  --utf8       the document is UTF-8: write entities and numeric references\n"
           "               as UTF-8 characters (the rest is copied as it is)\n"
           "  --sync       report success only once OUTPUT is on the device\n"
           "  --threads N  convert on N threads, 1 to " +
           std::to_string(detagger::kMaxThreadCount) +
           " (default: one per processor\n"
           "               this process may run on, at most " +
           std::to_string(detagger::kMaxDefaultThreadCount) +
           "); one more thread writes\n"
           "               the text in order; with -d, N files at a time\n"
           "  --verbose    say for each INPUT which kernel converted it on how many\n"
           "               threads\n"
           "  -d DIR       write each INPUT's text into the folder DIR\n"
           "  -r           with -d, convert every .htm and .html file below each\n"
           "               folder among the INPUTs, mirroring its subfolders in DIR\n"
           "  --files-from=FILE\n"
           "               with -d, also convert each page that FILE names, one a\n"
           "               line (- reads the names from standard input), its text in\n"
           "               DIR below the folders of its name (a/b.htm: DIR/a/b.txt)\n"
           "  --null       with --files-from, the names end in NUL bytes, as\n"
           "               find -print0 writes them, instead of line ends\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Use - as INPUT for standard input, - as OUTPUT for standard output.\n"
           "Exit status: 0 converted, 1 a file could not be opened, read or written,\n"
           "2 usage error.\n";
}

}  // namespace cli

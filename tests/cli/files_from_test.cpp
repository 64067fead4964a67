// detagger-cli -d DIR --files-from=LIST: the pages a list names converted as
// the batch converts its INPUTs and the pages its walk finds, each text below
// DIR under the folders of its name, every failed name reported on its own
// line, and the refusals made before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "cli_fixture.h"

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class FilesFrom : public Cli {
protected:
    // A site with pages at three depths, in capitals, named with a blank,
    // a non-ASCII letter, a leading "-" and a line feed, a linked page and
    // a linked folder outside the site; a FIFO with a page's name beside it.
    void SetUp() override {
        Cli::SetUp();
        fs::create_directories(m_root / "site/sub/deeper");
        fs::create_directories(m_root / "site/sp ace");
        fs::create_directories(m_root / "elsewhere");
        writeFile("site/a.htm", "<b>a</b>");
        writeFile("site/sub/B.HTML", "<i>b</i>&amp;");
        writeFile("site/sub/deeper/c.page.html", "c");
        writeFile("site/sp ace/caf\xC3\xA9.htm", "<p>caf&eacute;</p>");
        writeFile("site/-dash.htm", "dash");
        writeFile("site/two\nlines.htm", "two");
        writeFile("site/notes.txt", "not a page");
        writeFile("elsewhere/far.htm", "<a href=\"x\">far</a>");
        fs::create_symlink("sub/B.HTML", m_root / "site/link.htm");
        fs::create_directory_symlink("../elsewhere", m_root / "site/ext");
        writeFile("one.htm", "<p>one</p>");
        writeFile("noext", "plain");
        ASSERT_EQ(::mkfifo(path("fifo.htm").c_str(), 0600), 0);
    }

    // Runs `command` in the test folder; its standard error in `err`.
    int shell(const std::string& command, std::string& err) {
        const int raw = std::system(("cd '" + m_root.string() + "' && " + command + " 2>err.txt").c_str());
        err = readFile(path("err.txt"));
        fs::remove(path("err.txt"));
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Every file below `folder`, as "relative/path=bytes".
    std::vector<std::string> texts(const std::string& folder, bool withHeader = false) const {
        std::vector<std::string> found;
        if (!fs::exists(m_root / folder)) {
            return found;
        }
        const std::string header = Cli::header();
        for (const auto& entry : fs::recursive_directory_iterator(m_root / folder)) {
            if (entry.is_regular_file()) {
                std::string body = readFile(entry.path().string());
                if (!withHeader && body.compare(0, header.size(), header) == 0) {
                    body.erase(0, header.size());
                }
                found.push_back(fs::relative(entry.path(), m_root / folder).string() + "=" + body);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

// The list find -print0 gives of a tree converts it exactly as -r does.
TEST_F(FilesFrom, ListOfATreeGivesTheTextsOfItsWalk) {
    std::string err;
    ASSERT_EQ(shell(std::string(DETAGGER_CLI) + " -r -d walked site", err), 0) << err;
    ASSERT_EQ(err, "");
    const std::string find = "find -L . '(' -iname '*.htm' -o -iname '*.html' ')' -print0";
    EXPECT_EQ(shell("cd site && " + find + " | " + DETAGGER_CLI + " --null --files-from=- -d ../listed", err), 0) << err;
    EXPECT_EQ(err, "");
    const std::vector<std::string> walked = texts("walked", true);
    EXPECT_EQ(texts("listed", true), walked);
    EXPECT_EQ(walked.size(), 8u);
    EXPECT_EQ(texts("elsewhere"), std::vector<std::string>{"far.htm=<a href=\"x\">far</a>"});
}

struct ListCase {
    const char* name;
    std::string list;       // written to the file "list"; {root} is the test folder
    const char* arguments;  // in the test folder
    int status;
    std::vector<std::string> written;  // below out/; {root} is the test folder without its first "/"
    std::vector<std::string> messages;  // one line each, in any order
    std::vector<std::pair<const char*, const char*>> links = {};  // made first: name, where it leads
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListCases : public FilesFrom, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListCases, WriteWhatTheyShouldAndSayWhy) {
    const ListCase& c = GetParam();
    const auto rooted = [this](std::string text, bool relative) {
        const std::string root = relative ? m_root.relative_path().string() : m_root.string();
        for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) {
            text.replace(at, 6, root);
        }
        return text;
    };
    writeFile("list", rooted(c.list, false));
    for (const auto& [name, target] : c.links) {
        fs::create_directories((m_root / name).parent_path());
        fs::create_symlink(target, m_root / name);
    }
    std::string err;
    EXPECT_EQ(shell(std::string(DETAGGER_CLI) + " " + c.arguments, err), c.status) << err;
    std::vector<std::string> written;
    for (const std::string& text : c.written) {
        written.push_back(rooted(text, true));
    }
    EXPECT_EQ(texts("out"), written);
    for (const std::string& message : c.messages) {
        EXPECT_NE(err.find("detagger-cli: " + message + "\n"), std::string::npos)
            << "missing \"" << message << "\" in:\n"
            << err;
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), c.messages.size()) << err;
}

const ListCase kListCases[] = {
    {"NamesKeepTheirFolders", "site/a.htm\nsite/sub/deeper/c.page.html\none.htm\n", "-d out --files-from=list", 0,
     {"one.txt=one", "site/a.txt=a", "site/sub/deeper/c.page.txt=c"}, {}},
    {"LinesEndedByCrLf", "site/a.htm\r\none.htm\r\n", "-d out --files-from list", 0, {"one.txt=one", "site/a.txt=a"},
     {}},
    {"LinkedFolderIsMirroredUnderItsName", "site/ext/far.htm\n", "-d out --files-from=list", 0,
     {"site/ext/far.txt=[ x ]far"}, {}},
    {"InputsBesideTheList", "one.htm\n", "-d out noext --files-from=list", 0, {"noext.txt=plain", "one.txt=one"}, {}},
    {"ListOnStandardInputWithNulls", "site/a.htm\0one.htm"s, "-d out --null --files-from=- <list", 0,
     {"one.txt=one", "site/a.txt=a"}, {}},
    {"EmptyListConvertsNothing", "", "-d out --files-from=list", 0, {}, {}},
    {"EachFailedNameIsReportedTheOthersConverted", "site/a.htm\n\nsite/sub\nmissing.htm\n../one.htm\nfifo.htm\n",
     "-d out --files-from=list", 1, {"site/a.txt=a"},
     {"name 2 in the list list is empty", "site/sub: is a folder, not a page; skipped",
      "cannot open missing.htm for reading: No such file or directory",
      "../one.htm: leads above its list's folder with ..; texts only go below out",
      "fifo.htm: is a FIFO, not a file; skipped"}},
    {"AbsoluteNameGoesBelowDirUnderAllItsFolders", "{root}/site/a.htm\n", "-d out --files-from=list", 0,
     {"{root}/site/a.txt=a"}, {}},
    // The texts stay below DIR: a link there on a listed name's way is never
    // gone through, and the pages with another way are still converted.
    {"LinkInsideDirOnANamesWayIsNotGoneThrough", "site/sub/B.HTML\none.htm\n", "-d out --files-from=list", 1,
     {"one.txt=one"},
     {"cannot create the folder out/site: a symbolic link is there, which texts never go through; 1 page not converted"},
     {{"out/site", "../elsewhere"}}},
    {"NamesAreQuotedAsTheShellReadsThemBack", "bad\x01name.htm\nsite/dangling.htm\none.htm\n",
     "-d out --files-from=list", 1, {"one.txt=one"},
     {"cannot open 'bad'$'\\001''name.htm' for reading: No such file or directory",
      "cannot open site/dangling.htm for reading: No such file or directory"},
     {{"site/dangling.htm", "nowhere.htm"}}},
    {"TwoNamesForOneTextStopTheBatch", "one.htm\nsite/a.htm\n./site/a.htm\n", "-d out --files-from=list", 1, {},
     {"site/a.htm and ./site/a.htm would both write out/site/a.txt"}},
    {"TextThatWouldReplaceAListedPageStopsTheBatch", "one.htm\nsite/notes.txt\n", "-d . --files-from=list", 1,
     {}, {"site/notes.txt: the text of this input would replace it"}},
    {"ListThatCannotBeReadStopsTheBatch", "", "-d out --files-from=nolist one.htm", 1, {},
     {"cannot open nolist for reading: No such file or directory"}},
    {"FolderAsTheListStopsTheBatch", "", "-d out --files-from=site one.htm", 1, {},
     {"cannot read site: Is a directory"}},
    {"NulsWithoutNullStopTheBatch", "one.htm\0site/a.htm\0"s, "-d out --files-from=list one.htm", 1, {},
     {"list: holds a NUL byte; --null reads names that end in one (find -print0)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListCases, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase>& row) { return std::string(row.param.name); });

// A name that holds a line feed is one line in the report, as every name is.
TEST_F(FilesFrom, NameWithALineFeedIsReportedOnOneLine) {
    writeFile("list", "site/two\nlines-gone.htm\0one.htm\0"s);
    std::string err;
    EXPECT_EQ(shell(std::string(DETAGGER_CLI) + " -d out --null --files-from=list", err), 1) << err;
    EXPECT_EQ(err,
              "detagger-cli: cannot open 'site/two'$'\\n''lines-gone.htm' for reading: No such file or directory\n");
    EXPECT_EQ(texts("out"), std::vector<std::string>{"one.txt=one"});
}

}  // namespace
}  // namespace cli

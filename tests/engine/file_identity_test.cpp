// One file through every spelling this system has is one identity; two
// files never are, whatever their names or contents.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "io/file_descriptor.h"
#include "io/file_identity.h"
#include "temp_folder.h"

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;

struct SpellingCase {
    const char* name;
    const char* first;   // names below the test folder
    const char* second;
    bool same;
    bool posixOnly;      // symbolic links need special rights on Windows
};

void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

// The folder: a.htm, b.htm (same bytes as a.htm), sub/, hard.htm (a hard
// link to a.htm) and, where links are free, link.htm -> a.htm and
// subl -> sub.
const SpellingCase kSpellings[] = {
    {"SameName", "a.htm", "a.htm", true, false},
    {"DotSegment", "a.htm", "./a.htm", true, false},
    {"DotDotSegment", "a.htm", "sub/../a.htm", true, false},
    {"DoubledSeparator", "a.htm", "sub//../a.htm", true, false},
    {"HardLink", "a.htm", "hard.htm", true, false},
    {"SymbolicLink", "link.htm", "a.htm", true, true},
    {"LinkedFolder", "subl", "sub", true, true},
#ifdef _WIN32
    {"OtherCase", "a.htm", "A.HTM", true, false},
    {"OtherSeparator", "sub\\..\\a.htm", "a.htm", true, false},
#endif
    {"SameBytesOtherFile", "a.htm", "b.htm", false, false},
    {"FileAndFolder", "a.htm", "sub", false, false},
    {"FolderAndItsParent", "sub", ".", false, false},
};

class IdentityOfSpellings : public TempFolder, public ::testing::WithParamInterface<SpellingCase> {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        writeFile("a.htm", "same");
        writeFile("b.htm", "same");
        fs::create_directory(m_root / "sub");
        fs::create_hard_link(m_root / "a.htm", m_root / "hard.htm");
#ifndef _WIN32
        fs::create_symlink("a.htm", m_root / "link.htm");
        fs::create_directory_symlink("sub", m_root / "subl");
#endif
    }
};

TEST_P(IdentityOfSpellings, AreEqualExactlyForOneFile) {
    const SpellingCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly) {
        GTEST_SKIP() << "symbolic links need special rights on Windows";
    }
#endif
    const std::optional<IdentifiedFile> first = identifyPath(path(c.first));
    const std::optional<IdentifiedFile> second = identifyPath(path(c.second));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->identity == second->identity, c.same);
    // Order and equality agree, so that a set keeps one entry per file.
    EXPECT_EQ(!(first->identity < second->identity) && !(second->identity < first->identity), c.same);
    EXPECT_EQ(std::set<FileIdentity>({first->identity, second->identity}).size(), c.same ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, IdentityOfSpellings, ::testing::ValuesIn(kSpellings),
                         [](const ::testing::TestParamInfo<SpellingCase>& row) { return std::string(row.param.name); });

using FileIdentities = TempFolder;

TEST_F(FileIdentities, DescriptorAndNameAgreeAndKindsAreTold) {
    const std::string a = writeFile("a.htm", "x");
    fs::create_directory(m_root / "sub");
    const int fd = descriptor::open(a, O_RDONLY, FileOperation::OpenForReading);
    const std::optional<IdentifiedFile> open = identifyDescriptor(fd);
    descriptor::closeQuietly(fd);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->identity, identifyPath(a)->identity);
    EXPECT_EQ(open->kind, FileKind::Regular);
    EXPECT_EQ(identifyPath(path("sub"))->kind, FileKind::Folder);
    EXPECT_FALSE(identifyPath(path("missing.htm")));
}

TEST_F(FileIdentities, FileRenamedOverIsAnotherFile) {
    const std::string a = writeFile("a.htm", "earlier");
    const FileIdentity before = identifyPath(a)->identity;
    const std::string replacement = writeFile("new.htm", "later");
    fs::rename(replacement, a);
    EXPECT_NE(identifyPath(a)->identity, before);
}

}  // namespace
}  // namespace detagger::testing

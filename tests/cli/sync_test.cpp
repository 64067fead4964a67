// --sync waits for the disk on every road of the command line, as the
// system sees it: each text's file is synchronised before it is put in
// place under its name, and the folder holding the name afterwards, so that
// neither the text nor its new name can vanish in a crash. Unasked, no run
// waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sync_watch.h"

namespace detagger::testing {
namespace {

using Kind = SyncWatch::Kind;

class CliSync : public Cli {
protected:
    // The text at `text` was synchronised, then put in place, then its
    // folder synchronised.
    static void expectSyncedInPlace(const SyncWatch& watch, const std::string& text, const std::string& folder) {
        const long file = watch.find(Kind::File, text);
        const long rename = watch.find(Kind::Rename, text);
        ASSERT_GE(rename, 0) << text << " was never put in place:\n" << watch.shown();
        EXPECT_GE(file, 0) << text << "'s file was never synchronised:\n" << watch.shown();
        EXPECT_LT(file, rename) << text << " was put in place before it was synchronised:\n" << watch.shown();
        EXPECT_GE(watch.find(Kind::Folder, folder, rename), 0)
            << "the folder holding " << text << " was not synchronised after the rename:\n"
            << watch.shown();
    }
};

TEST_F(CliSync, ADocumentAskedToSyncWaitsForItsTextAndItsName) {
    const std::string page = writeFile("page.htm", "<p>Caf&eacute;</p>");
    for (const std::string threads : {"1", "4"}) {
        SCOPED_TRACE("--threads " + threads);
        const std::string out = path("page" + threads + ".txt");
        const SyncWatch watch(path("sync" + threads + ".log"));
        ASSERT_EQ(run("--sync --threads " + threads + " " + page + " " + out)
                      .status,
                  0);
        expectSyncedInPlace(watch, out, path(""));
    }
}

TEST_F(CliSync, EveryTextOfABatchAskedToSyncWaits) {
    std::vector<std::string> pages;
    for (const char* name : {"a.htm", "b.htm", "c.htm"}) {
        pages.push_back(writeFile(name, std::string("<b>") + name + "</b>"));
    }
    const SyncWatch watch(path("sync.log"));
    ASSERT_EQ(run("--sync --threads 2 -d " + path("out") + " " + pages[0] + " " +
                  pages[1] + " " + pages[2])
                  .status,
              0);
    for (const char* text : {"a.txt", "b.txt", "c.txt"}) {
        SCOPED_TRACE(text);
        expectSyncedInPlace(watch, path("out/") + text, path("out"));
    }
}

// Every folder a synced batch makes (DIR with each missing folder above it,
// and each folder that -r mirrors) is waited for in the folder that holds
// it before a text goes in, so that a crash cannot take a synced text away
// with its folder. A folder that was there already is not made again.
TEST_F(CliSync, EveryFolderASyncedBatchMakesWaitsInTheOneHoldingIt) {
    std::filesystem::create_directories(filePath(path("site/sub/deeper")));
    writeFile("site/a.htm", "<b>a</b>");
    writeFile("site/sub/deeper/c.htm", "<i>c</i>");
    const std::string command = "--sync -r -d " + path("out/new") + " " + path("site");
    const SyncWatch watch(path("sync.log"));
    const CliRun first = run(command);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string deepest = path("out/new/sub/deeper/c.txt");
    expectSyncedInPlace(watch, deepest, path("out/new/sub/deeper"));
    const long placed = watch.find(Kind::Rename, deepest);
    // out in the test's folder, new in out, sub in new, deeper in sub.
    for (const char* holder : {"", "out", "out/new", "out/new/sub"}) {
        SCOPED_TRACE(std::string("the folder made in ") + (*holder == '\0' ? "the test's folder" : holder));
        const long synced = watch.find(Kind::Folder, path(holder));
        EXPECT_GE(synced, 0) << watch.shown();
        EXPECT_LT(synced, placed) << "a text went into a folder not yet waited for:\n" << watch.shown();
    }
    ASSERT_EQ(run(command).status, 0);
    EXPECT_EQ(watch.count(Kind::Folder, path("")), 1) << "no folder made the second time:\n" << watch.shown();
    EXPECT_EQ(watch.count(Kind::Folder, path("out")), 1) << "no folder made the second time:\n" << watch.shown();
}

TEST_F(CliSync, UnaskedNoRunWaits) {
    const std::string page = writeFile("page.htm", "<p>text</p>");
    const SyncWatch watch(path("sync.log"));
    ASSERT_EQ(run(page + " " + path("page.txt")).status, 0);
    ASSERT_EQ(run("-d " + path("out") + " " + page).status, 0);
    EXPECT_GE(watch.find(Kind::Rename, path("page.txt")), 0) << watch.shown();
    EXPECT_EQ(watch.find(Kind::File, path("page.txt")), -1) << watch.shown();
    EXPECT_EQ(watch.find(Kind::File, path("out/page.txt")), -1) << watch.shown();
    EXPECT_EQ(watch.find(Kind::Folder, path("out")), -1) << watch.shown();
    EXPECT_EQ(watch.find(Kind::Folder, path("")), -1) << watch.shown();
}

}  // namespace
}  // namespace detagger::testing

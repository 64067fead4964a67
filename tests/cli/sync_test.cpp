// --sync waits for the disk on every road of the command line, as the
// system sees it: each text's file is synchronised before it is put in
// place under its name, and the folder holding the name afterwards, so that
// neither the text nor its new name can vanish in a crash. Unasked, no run
// waits.
#include <gtest/gtest.h>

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

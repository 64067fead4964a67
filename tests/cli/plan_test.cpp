// The plan detagger-cli derives from its command line and the machine: the
// threads each document gets and the files a batch converts at a time.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "options.h"
#include "plan.h"

namespace cli {
namespace {

using detagger::Kernel;

// One command line on a machine of a given size, and the plan it must yield; the arguments leave
// out the program name, which the test puts in front.
struct PlanCase {
    const char* name;
    std::vector<std::string> arguments;
    unsigned processors;
    unsigned documentThreads;
    // For a batch the number asked lands here, not in documentThreads: "--threads 3 -d out a"
    // gives 3 files at once on 1 thread each.
    unsigned filesAtOnce;
};

// Sixteen bounds only the default: 40 processors give 16 threads, while an explicit 64 stands even
// on 2 processors.
const PlanCase kPlanCases[] = {
    {"DocumentTakesEveryProcessorOfTheAffinity", {"a", "b"}, 2, 2, 1},
    {"DocumentOnOneProcessorRunsOnOneThread", {"a", "b"}, 1, 1, 1},
    {"DocumentDefaultStopsAtSixteen", {"a", "b"}, 40, 16, 1},
    {"DocumentTakesTheThreadsAsked", {"--threads", "3", "a", "b"}, 2, 3, 1},
    {"DocumentMayAskPastTheDefaultCap", {"--threads=64", "a", "b"}, 2, 64, 1},
    {"BatchConvertsEachFileOnOneThread", {"-d", "out", "a", "b", "c"}, 4, 1, 4},
    {"BatchTakesTheFilesAtOnceAsked", {"--threads", "3", "-d", "out", "a"}, 8, 1, 3},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PlanCase's namespace.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class Plans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plans, ResolveThreadsOnce) {
    const PlanCase& c = GetParam();
    std::vector<std::string> arguments{"detagger-cli"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine line = parseCommandLine(arguments);
    // Stops here with the parser's fault, since a plan for any other action would say nothing
    // about threads.
    ASSERT_TRUE(line.action == Action::Convert || line.action == Action::ConvertBatch) << line.fault;
    // Kernel and processor count are passed in, so the expectations hold whatever machine runs the
    // tests.
    const Plan plan = planFor(line, Kernel::Sse2, c.processors);
    EXPECT_EQ(plan.document.threads, c.documentThreads);
    EXPECT_EQ(plan.filesAtOnce, c.filesAtOnce);
    EXPECT_EQ(plan.document.kernel, Kernel::Sse2);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cli, Plans, ::testing::ValuesIn(kPlanCases),
                         [](const ::testing::TestParamInfo<PlanCase>& row) { return std::string(row.param.name); });

TEST(Plan, CarriesTheRulesAsked) {
    const Plan plain = planFor(parseCommandLine({"detagger-cli", "a", "b"}), Kernel::Portable, 1);
    EXPECT_TRUE(plain.document.rules.includeLinks);
    EXPECT_EQ(plain.document.rules.encoding, detagger::OutputEncoding::Windows1252);
    // Both flags ask for the opposite of the defaults checked above, so a flag lost on the way to
    // the plan fails here.
    const Plan asked = planFor(parseCommandLine({"detagger-cli", "--no-links", "--utf8", "a", "b"}), Kernel::Portable, 1);
    EXPECT_FALSE(asked.document.rules.includeLinks);
    EXPECT_EQ(asked.document.rules.encoding, detagger::OutputEncoding::Utf8);
}

}  // namespace
}  // namespace cli

// The parallel run's page-cut writer over a sink that records each write:
// whatever the pieces and wherever the file stands, the sink gets the bytes
// in order and unchanged, and every write but the first and the last starts
// and ends on a page boundary of the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_stream.h"
#include "parallel/page_writer.h"

namespace detagger::testing {
namespace {

constexpr std::size_t kPage = PageWriter::kPage;

class RecordingSink final : public ByteSink {
public:
    void write(const char* data, std::size_t size) override {
        writes.emplace_back(data, size);
        bytes.append(data, size);
    }
    void close() override {}
    const std::string& name() const override { return m_name; }

    std::vector<std::string> writes;
    std::string bytes;

private:
    std::string m_name = "recorded";
};

struct PieceCase {
    const char* name;
    std::uint64_t position;  // bytes in the file before the first write
    std::vector<std::size_t> pieces;
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

const PieceCase kPieceCases[] = {
    {"NothingAtAll", 0, {}},
    {"OneSmallPiece", 0, {10}},
    {"HeaderThenChunks", 209, {300, 670000, 12, 668123, 0, 674639}},
    {"AlignedStartWholePages", 0, {kPage, 2 * kPage, 3 * kPage}},
    {"PieceEndsOnTheBoundary", 100, {kPage - 100, kPage}},
    {"SmallPiecesFillTheCarry", 5, {4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000,
                                    4000, 4000, 4000, 4000, 4000, 70000}},
    {"CarryFullJustShortOfItsLastPage", 1, {PageWriter::kCarryRoom - 2, 2 * PageWriter::kCarryRoom}},
    {"PieceOneByteLargerThanTheRoom", 0, {PageWriter::kCarryRoom + 1, PageWriter::kCarryRoom + 1}},
    {"PositionPastManyPages", 10 * kPage + 4095, {1, kPage, 1, 3 * kPage + 7}},
};

class PageWriterTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PageWriterTest, BytesArriveInOrderCutOnPageBoundaries) {
    const PieceCase& c = GetParam();
    RecordingSink sink;
    PageWriter writer(sink, c.position);
    std::string expected;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        std::string piece(c.pieces[i], '\0');
        for (std::size_t j = 0; j < piece.size(); ++j) {
            piece[j] = static_cast<char>('a' + (i * 7 + j) % 26);
        }
        writer.write(piece.data(), piece.size());
        expected += piece;
    }
    writer.flush();
    EXPECT_EQ(sink.bytes, expected);

    std::uint64_t at = c.position;
    for (std::size_t i = 0; i < sink.writes.size(); ++i) {
        const std::uint64_t end = at + sink.writes[i].size();
        EXPECT_FALSE(sink.writes[i].empty()) << "write " << i;
        if (i > 0) {
            EXPECT_EQ(at % kPage, 0u) << "write " << i << " starts inside a page";
        }
        if (i + 1 < sink.writes.size()) {
            EXPECT_EQ(end % kPage, 0u) << "write " << i << " ends inside a page";
        }
        at = end;
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, PageWriterTest, ::testing::ValuesIn(kPieceCases),
                         [](const ::testing::TestParamInfo<PieceCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace detagger::testing

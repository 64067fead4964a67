// Engine throughput on generated HTML shaped like real documentation pages:
// a tag every couple of dozen bytes, most bytes inside tags, quoted values
// in most tags, short text runs and the odd entity. Output goes to memory,
// so the figure is the engine's alone, without the file system.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "conversion.h"
#include "conversion_channels.h"
#include "memory_stream.h"

namespace {

// Discards the output but counts it, so the work cannot be optimised away.
class CountingSink final : public detagger::ByteSink {
public:
    explicit CountingSink(std::size_t& bytes) : m_bytes(bytes) {}
    void write(const char*, std::size_t size) override { m_bytes += size; }
    void close() override {}
    const std::string& name() const override { return m_name; }

private:
    std::size_t& m_bytes;
    std::string m_name = "counter";
};

std::string generatePage(std::size_t size) {
    static const char* const kTags[] = {
        "<a class=\"reference internal\" href=\"library/functions.html#open\" title=\"open\">",
        "</a>", "<span class=\"pre\">", "</span>", "<code class=\"docutils literal notranslate\">",
        "</code>", "<p>", "</p>\n", "<div class=\"section\" id=\"built-in-functions\">\n", "</div>\n",
        "<li class=\"toctree-l1\">", "</li>\n", "<em>", "</em>", "<!-- comment -->",
    };
    static const char* const kWords[] = {"the ", "function ", "returns ", "a ", "file ", "object ",
                                         "and ", "raises ", "OSError ", "when ", "it ", "fails. "};
    static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&#8212;", "&nbsp;", "&quot;"};
    std::mt19937 random(42);
    std::string page;
    page.reserve(size + 128);
    while (page.size() < size) {
        page += kTags[random() % std::size(kTags)];
        for (auto words = random() % 3; words > 0; --words) {
            page += kWords[random() % std::size(kWords)];
        }
        if (random() % 30 == 0) {
            page += kEntities[random() % std::size(kEntities)];
        }
    }
    page.resize(size);
    return page;
}

void convertPage(benchmark::State& state, bool includeLinks) {
    const std::string page = generatePage(8 << 20);
    std::size_t written = 0;
    for (auto _ : state) {
        detagger::ConversionChannels channels;
        channels.attachInput(std::make_unique<detagger::MemorySource>(page));
        written = 0;
        channels.attachOutput(std::make_unique<CountingSink>(written));
        detagger::writeHeader(channels);
        detagger::convertText(channels, includeLinks);
        channels.closeOutput();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["out_ratio"] = static_cast<double>(written) / static_cast<double>(page.size());
}

void BM_ConvertWithLinks(benchmark::State& state) { convertPage(state, true); }
void BM_ConvertWithoutLinks(benchmark::State& state) { convertPage(state, false); }

}  // namespace

BENCHMARK(BM_ConvertWithLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithoutLinks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Engine throughput, each kernel alone and the parallel engine, on three
// generated pages: a dense one shaped like real documentation (a tag every
// couple of dozen bytes, most bytes inside tags, quoted values in most tags,
// short text runs and the odd entity) and a sparse one shaped like a book
// (paragraphs of a few hundred bytes of text between short tags), and plain
// text with a paragraph tag every few KiB. A kernel
// that wins on one and loses on the other shows here. Output goes to memory,
// so the figure is the engine's alone, without the file system.
//
// DETAGGER_BENCH_FILE=path measures a real document as well, read whole
// into memory first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "conversion.h"
#include "io/processor_count.h"
#include "conversion_channels.h"
#include "io/memory_stream.h"
#include "kernels/kernel.h"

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

std::string generateDensePage(std::size_t size) {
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

std::string generateSparsePage(std::size_t size) {
    static const char* const kWords[] = {"the ", "ship ", "sailed ", "into ", "a ", "grey ", "morning, ", "and ",
                                         "nobody ", "on ", "board ", "said ", "a ", "word ", "about ", "it. "};
    static const char* const kMarks[] = {"<em>", "</em>", "<i>", "</i>", "&mdash;", "&amp;", "&rsquo;"};
    std::mt19937 random(7);
    std::string page;
    page.reserve(size + 1024);
    while (page.size() < size) {
        page += "<p>";
        for (auto words = 40 + random() % 80; words > 0; --words) {
            page += kWords[random() % std::size(kWords)];
            if (random() % 40 == 0) {
                page += kMarks[random() % std::size(kMarks)];
            }
        }
        page += "</p>\n";
        if (random() % 8 == 0) {
            page += "<h2 id=\"chapter\">Chapter</h2>\n";
        }
    }
    page.resize(size);
    return page;
}

// Plain text with hardly any markup: a paragraph tag every few KiB.
std::string generatePlainPage(std::size_t size) {
    static const char* const kWords[] = {"a ", "long ", "letter ", "written ", "by ", "hand, ", "copied ", "out. "};
    std::mt19937 random(3);
    std::string page;
    page.reserve(size + 8192);
    while (page.size() < size) {
        page += "<p>";
        for (auto words = 600 + random() % 400; words > 0; --words) {
            page += kWords[random() % std::size(kWords)];
        }
        page += "</p>\n";
    }
    page.resize(size);
    return page;
}

struct Page {
    std::string name;
    std::string text;
};

// Made or read before the first measurement, not during it.
const std::vector<Page>& pages() {
    static const std::vector<Page> all = [] {
        std::vector<Page> list{{"dense", generateDensePage(32 << 20)},
                               {"sparse", generateSparsePage(32 << 20)},
                               {"plain", generatePlainPage(32 << 20)}};
        if (const char* path = std::getenv("DETAGGER_BENCH_FILE")) {
            std::ifstream in(path, std::ios::binary);
            list.push_back({"file", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        }
        return list;
    }();
    return all;
}

// The whole conversion as the program runs it, as `plan` says.
void convertPage(benchmark::State& state, const std::string& page, const detagger::RunPlan& plan) {
    std::size_t written = 0;
    for (auto _ : state) {
        detagger::ConversionChannels channels;
        channels.attachInput(std::make_unique<detagger::MemorySource>(page));
        written = 0;
        channels.attachOutput(std::make_unique<CountingSink>(written));
        detagger::writeHeader(channels);
        detagger::convertText(channels, plan);
        channels.closeOutput();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["out_ratio"] = static_cast<double>(written) / static_cast<double>(page.size());
}

// On a shared machine a run is only ever slowed by others, so with
// repetitions the fastest says most about the code:
//   --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void registerBenchmarks() {
    for (const Page& page : pages()) {
        const std::string* const text = &page.text;
        for (const bool links : {true, false}) {
            const std::string option = page.name + "/" + (links ? "links" : "no_links");
            for (detagger::Kernel kernel : detagger::kKernels) {
                if (!detagger::kernelAvailable(kernel)) {
                    continue;
                }
                benchmark::RegisterBenchmark(
                    ("kernel_" + std::string(detagger::kernelName(kernel)) + "/" + option).c_str(),
                    [=](benchmark::State& state) {
                        convertPage(state, *text, {{links, detagger::OutputEncoding::Windows1252}, kernel});
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->ComputeStatistics("min", fastest);
            }
            benchmark::RegisterBenchmark(("parallel_default_threads/" + option).c_str(),
                                         [=](benchmark::State& state) {
                                             const detagger::RunRequest unasked{
                                                 {links, detagger::OutputEncoding::Windows1252}, std::nullopt};
                                             convertPage(state, *text,
                                                         detagger::planRun(unasked, detagger::bestKernel(),
                                                                           detagger::usableProcessorCount()));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", fastest);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

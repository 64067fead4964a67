// Engine throughput, each kernel alone and the parallel engine, on generated HTML shaped like real documentation pages:
// a tag every couple of dozen bytes, most bytes inside tags, quoted values
// in most tags, short text runs and the odd entity. Output goes to memory,
// so the figure is the engine's alone, without the file system.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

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

// DETAGGER_BENCH_FILE=path measures a real document instead, read whole
// into memory first.
const std::string& page() {
    static const std::string text = [] {
        if (const char* path = std::getenv("DETAGGER_BENCH_FILE")) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return generatePage(32 << 20);
    }();
    return text;
}

// The whole conversion as the program runs it, as `plan` says.
void convertPage(benchmark::State& state, const detagger::RunPlan& plan) {
    std::size_t written = 0;
    for (auto _ : state) {
        detagger::ConversionChannels channels;
        channels.attachInput(std::make_unique<detagger::MemorySource>(page()));
        written = 0;
        channels.attachOutput(std::make_unique<CountingSink>(written));
        detagger::writeHeader(channels);
        detagger::convertText(channels, plan);
        channels.closeOutput();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page().size()));
    state.counters["out_ratio"] = static_cast<double>(written) / static_cast<double>(page().size());
}

void registerBenchmarks() {
    page();  // made or read before the first measurement, not during it
    for (const bool links : {true, false}) {
        const std::string option = links ? "links" : "no_links";
        for (detagger::Kernel kernel : detagger::kKernels) {
            if (!detagger::kernelAvailable(kernel)) {
                continue;
            }
            benchmark::RegisterBenchmark(("kernel_" + std::string(detagger::kernelName(kernel)) + "/" + option).c_str(),
                                         [=](benchmark::State& state) {
                                             convertPage(state, {{links, detagger::OutputEncoding::Windows1252}, kernel});
                                         })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("parallel_default_threads/" + option).c_str(),
                                     [=](benchmark::State& state) {
                                         convertPage(state, detagger::planRun({{links, detagger::OutputEncoding::Windows1252}, std::nullopt},
                                                                              detagger::bestKernel(),
                                                                              detagger::usableProcessorCount()));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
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

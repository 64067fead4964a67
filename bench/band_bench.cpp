// The sparse-range band of each block kernel, measured: pages of prose with
// tags (some with quoted values) ever further apart are converted by the
// kernel's block loop alone and by its machine alone, and the table shows
// both speeds against the page's density of stops (the "<", ">" and "&" of
// its bytes, and its quotes where links are included, per 64-byte block).
// Where the machine is faster is the kernel's band on this processor: the
// last lines print it in the form dispatch.cpp takes (stops per 64 blocks),
// next to the band the kernel uses here.
//
// Run it pinned to one core on the processor to be measured:
//   taskset -c 2 build/bench/band_bench [repetitions]
// and put what it prints into the kernel's band table for that family
// (dispatch.cpp says which figures came from where).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernel.h"
#include "rules/conversion_state.h"

namespace detagger::kernels {
#if defined(__x86_64__) || defined(_M_X64)
namespace bmi2 {
char* convertByBlocks(const char*, const char*, char*, ConversionState&, const ConversionRules&);
char* convertByMachine(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#ifdef DETAGGER_HAVE_AVX512_KERNEL
namespace avx512 {
char* convertByBlocks(const char*, const char*, char*, ConversionState&, const ConversionRules&);
char* convertByMachine(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#endif
#endif
}  // namespace detagger::kernels

namespace {

using detagger::ConversionRules;
using detagger::ConversionState;
using detagger::KernelFunction;

struct BlockKernelSides {
    detagger::Kernel kernel;
    KernelFunction blocks;
    KernelFunction machine;
};

// Prose with a tag every `gap` bytes or so: inline tags, half of them with
// a quoted value, as a documentation or book page has them.
std::string prosePage(std::size_t gap, std::size_t size) {
    static const char* const kTags[] = {"<em>", "</em>", "<a href=\"page.html#part\">", "</a>",
                                        "<code>", "</code>", "<span class=\"pre\">", "</span>"};
    static const char* const kWords[] = {"the ", "ship ", "sailed ", "into ", "a ", "grey ", "morning, ",
                                         "and ", "nobody ", "said ", "a ", "word. "};
    std::mt19937 random(11);
    std::string page;
    page.reserve(size + 4096);
    while (page.size() < size) {
        const std::size_t run = gap / 2 + random() % (gap + 1);
        for (std::size_t start = page.size(); page.size() - start < run;) {
            page += kWords[random() % std::size(kWords)];
        }
        page += kTags[random() % std::size(kTags)];
    }
    page.resize(size);
    return page;
}

// Stops per 64-byte block, counted as the band counts them.
double stopsPerBlock(const std::string& page, bool links) {
    std::size_t stops = 0;
    for (char c : page) {
        stops += c == '<' || c == '>' || c == '&' || (links && c == '"');
    }
    return 64.0 * static_cast<double>(stops) / static_cast<double>(page.size());
}

// The fastest of `repetitions` conversions of the page, in ms, in ranges of
// 1 MiB as the sequential run converts them.
double fastest(KernelFunction convert, const std::string& page, bool links, std::vector<char>& out,
               int repetitions) {
    constexpr std::size_t kRange = std::size_t{1} << 20;
    const ConversionRules rules{links, detagger::OutputEncoding::Windows1252};
    double best = 1e30;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        ConversionState state;
        for (std::size_t at = 0; at < page.size(); at += kRange) {
            const std::size_t size = std::min(kRange, page.size() - at);
            convert(page.data() + at, page.data() + at + size, out.data(), state, rules);
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

struct Point {
    double density;
    double ratio;  // block loop time / machine time: above 1 the machine wins
};

// The densities where the ratio crosses 1, interpolated between the points
// around each crossing.
std::vector<double> crossovers(const std::vector<Point>& points) {
    std::vector<double> found;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        if ((a.ratio > 1) != (b.ratio > 1)) {
            found.push_back(a.density + (1 - a.ratio) * (b.density - a.density) / (b.ratio - a.ratio));
        }
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<BlockKernelSides> kernels;
#if defined(__x86_64__) || defined(_M_X64)
    if (detagger::kernelAvailable(detagger::Kernel::Bmi2)) {
        kernels.push_back({detagger::Kernel::Bmi2, detagger::kernels::bmi2::convertByBlocks,
                           detagger::kernels::bmi2::convertByMachine});
    }
#ifdef DETAGGER_HAVE_AVX512_KERNEL
    if (detagger::kernelAvailable(detagger::Kernel::Avx512)) {
        kernels.push_back({detagger::Kernel::Avx512, detagger::kernels::avx512::convertByBlocks,
                           detagger::kernels::avx512::convertByMachine});
    }
#endif
#endif
    if (kernels.empty()) {
        std::printf("this processor runs no block kernel\n");
        return 0;
    }
    constexpr std::size_t kPageSize = std::size_t{8} << 20;
    const std::size_t gaps[] = {8, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128, 160, 200, 256, 320, 400, 512, 800, 1200, 2000, 4000, 16000};
    std::vector<std::string> pages;
    for (std::size_t gap : gaps) {
        pages.push_back(prosePage(gap, kPageSize));
    }
    std::vector<char> out(detagger::kernelOutputBound(std::size_t{1} << 20));
    for (const BlockKernelSides& kernel : kernels) {
        const char* const name = detagger::kernelName(kernel.kernel);
        for (const bool links : {true, false}) {
            std::printf("%s, links %s: stops/block  blocks GB/s  machine GB/s  blocks/machine time\n", name,
                        links ? "included" : "left out");
            std::vector<Point> points;
            for (const std::string& page : pages) {
                // Interleaved, so that a slower moment of a shared machine
                // falls on both sides alike.
                double blocks = 1e30;
                double machine = 1e30;
                for (int round = 0; round < 3; ++round) {
                    blocks = std::min(blocks, fastest(kernel.blocks, page, links, out, repetitions));
                    machine = std::min(machine, fastest(kernel.machine, page, links, out, repetitions));
                }
                const double density = stopsPerBlock(page, links);
                const double gb = static_cast<double>(page.size()) / 1e6;
                points.push_back({density, blocks / machine});
                std::printf("  %6.2f  %6.2f  %6.2f  %5.3f\n", density, gb / blocks, gb / machine, blocks / machine);
            }
            std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.density < b.density; });
            std::printf("  crossovers (stops/block):");
            for (double at : crossovers(points)) {
                std::printf(" %.2f (%u per 64 blocks)", at, static_cast<unsigned>(at * 64 + 0.5));
            }
            std::printf("\n");
        }
    }
    return 0;
}

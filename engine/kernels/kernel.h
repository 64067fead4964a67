// The conversion kernels: the rules of the conversion run over a range of
// bytes in memory, from any state to any state.
//
// Every kernel writes the same bytes; they differ only in how they find the
// bytes that matter. Each classifies 64 input bytes at a time into bit masks
// of "<", ">", '"' and "&"; the machine (machine.h) then moves from state to
// state by bit operations on those masks and copies text runs with wide
// stores, and the block kernel (block_kernel.h, run by the bmi2, avx512 and
// neon kernels) works out the whole block at once, handing the machine what
// it cannot. The table of kernels, what each needs of the processor and its
// entry, is in dispatch.cpp.
#pragma once

#include <cstddef>
#include <string>

#include "rules/conversion_state.h"

namespace detagger {

enum class Kernel {
    Portable,  // plain C++, for every processor
    Sse2,      // the x86-64 baseline
    Avx2,
    // AVX2 with bit gathering and scattering (BMI2 pext/pdep) and carry-less
    // multiplication: a whole block at once, where pext/pdep are fast.
    Bmi2,
    // The same block at once on AVX-512: one 64-byte load, masked moves for
    // the brackets, the kept bytes packed by one compress.
    Avx512,
    // The same block at once on 64-bit ARM's Advanced SIMD.
    Neon,
};

// Every kernel, slowest first for each processor: the last one a processor
// can run is its default (dispatch.cpp says why that is the fastest on
// each). No processor runs both an x86-64 kernel and neon.
inline constexpr Kernel kKernels[] = {Kernel::Portable, Kernel::Sse2, Kernel::Avx2,
                                      Kernel::Bmi2,     Kernel::Avx512, Kernel::Neon};

// Room a kernel may need past the bytes it reports as written: its wide
// stores copy whole blocks and the caller overwrites the excess later.
// A numeric code can give 4 bytes for its last byte alone, so a short range
// may write a few bytes more than twice its size before that.
inline constexpr std::size_t kKernelOvershoot = 64 + 8;

// The most output `size` input bytes can give (a quote writes two bytes; an
// entity or a code no more than the bytes it takes, but for a code ended at
// the start of a range), plus the overshoot: what a caller must make room for.
constexpr std::size_t kernelOutputBound(std::size_t size) { return 2 * size + kKernelOvershoot; }

// Converts [begin, end) from `state`, writing at `out`; returns the end of
// what it wrote and leaves `state` where the conversion stands after `end`.
// Reads nothing outside [begin, end).
using KernelFunction = char* (*)(const char* begin, const char* end, char* out, ConversionState& state,
                                 const ConversionRules& rules);

// A kernel's row of the table (dispatch.cpp): its name, what the processor
// needs to run it, and its entry (null where this build has none).
struct KernelInfo {
    Kernel kernel;
    const char* name;
    const char* needs;
    KernelFunction convert;
};
const KernelInfo& kernelInfo(Kernel kernel);

// Whether this build and this processor can run the kernel.
bool kernelAvailable(Kernel kernel);
// The fastest kernel available here.
Kernel bestKernel();
// The function that converts with `kernel`; one this processor cannot run
// gives the next slower kernel's that it can, which the run reports.
KernelFunction kernelFunction(Kernel kernel);
// The kernel whose entry `function` is: what a run reports as the kernel
// that converted, named from the function it called, not from its plan.
Kernel kernelRunBy(KernelFunction function);
const char* kernelName(Kernel kernel);

// The processor families the block kernels' bands are measured for
// (block_kernel.h, StopBand): the choice of handing a sparse range to the
// machine depends on how fast each side runs, which differs by family.
enum class ProcessorFamily {
    Other,
    IntelWithoutAvx512,  // Haswell to the client parts of today
    IntelWithAvx512,     // Ice Lake and later server parts
    Zen3,                // AMD family 19h without AVX-512
    Zen4OrLater,         // AMD family 19h with AVX-512, and 1Ah (Zen 5)
};

// The family of a processor by its vendor's name (cpuid leaf 0), its
// family number (base and extended, added as the vendors say) and whether
// it has AVX-512; and the family of this processor.
ProcessorFamily familyOf(const char* vendor, unsigned family, bool hasAvx512);
ProcessorFamily processorFamily();

// The environment variable that forces a kernel by its name, for a bug
// report or a measurement. The front ends read it once, at their start.
inline constexpr const char* kKernelVariable = "DETAGGER_KERNEL";

// What DETAGGER_KERNEL=`forced` (null: unset) chooses where `available`
// says which kernels run: the named kernel, else the best; and the line
// the front end reports (empty for none) when the name is no kernel's or
// one this processor cannot run.
struct KernelChoice {
    Kernel kernel;
    std::string message;
};
KernelChoice chooseKernel(const char* forced, bool (*available)(Kernel) = kernelAvailable);

}  // namespace detagger

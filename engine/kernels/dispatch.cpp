// Choosing a kernel: at run time, from what the processor reports, unless
// DETAGGER_KERNEL names one. The last kernel of kKernels that a processor
// can run is its default, and that is the fastest there:
//  - avx512: Intel's processors with AVX-512 VBMI2 (Ice Lake, Tiger Lake,
//    Rocket Lake, Sapphire Rapids and later server parts) and AMD's since
//    Zen 4 (family 19h models with AVX-512, and family 1Ah). Measured on
//    Zen 5: 1.6-2.3 times the block kernel on AVX2 in memory on dense
//    documents, with links and without, and where the block kernel loses to
//    the machine (sparse documents with links) it hands the range to its own
//    machine, which classifies with the same 64-byte loads. VBMI2 leaves out
//    Skylake-X and Cascade Lake, whose 512-bit work costs clock speed; the
//    register form of the compress is used, as the form that stores to
//    memory is microcoded on Zen 4.
//  - bmi2: the block kernel on AVX2, where pext and pdep are fast: Intel
//    since Haswell without AVX-512 (the client parts since Alder Lake among
//    them) and AMD's Zen 3. It gives its sparse ranges to the AVX2 machine
//    (bands per family, below), so it is never much slower than
//    avx2 and up to 1.5 times faster on dense documents.
//  - avx2: AMD's Zen 1 and 2 (family 17h) and their licensed copies, where
//    pext and pdep are microcoded, and every other processor with AVX2.
//  - sse2: every other x86-64 processor.
//  - neon: every 64-bit ARM processor (Advanced SIMD is part of the
//    architecture). Not measured: no ARM processor was at hand, and an
//    emulator's speed says nothing of one's. It is the default as the
//    block kernel is on x86-64, where it runs 1.5 times the machine and
//    more on dense documents, and its band hands sparse ranges to its own
//    machine, which classifies with 16-byte compares instead of the
//    portable kernel's bit arithmetic on words; band_bench on an ARM
//    processor is what should set its bands and confirm the choice.
//  - portable: any other processor.
//
// The block kernels' bands (where a range is sparse enough that their own
// machine converts it faster, in stops per 64 blocks; block_kernel.h) are
// set per processor family (familyOf) from bench/band_bench, which sweeps
// prose documents across markup densities and prints the crossovers:
//  - Intel with AVX-512, measured on an Ice Lake server part (family 6,
//    model 106), one core, fastest of 15: avx512 with links, the machine is
//    faster below 2.31 stops a block (148), by 5-20 % on prose; without
//    links the two are within 8 % of each other below 1.36 stops (87) and
//    the block loop is 10-60 % faster above, so the band is 16-88. bmi2,
//    since its packing got cheaper (two runs): with links below 3.99-4.18
//    (256; the machine 1.04-1.57 times as fast below, the block loop up to
//    1.6 times above), without links from 0.24 to 2.03-2.05 (16-131;
//    1.04-1.26 times in it, and up to 2 times the other way above it).
//  - Intel without AVX-512 (Haswell to the client parts): not measured;
//    bmi2 takes the bands measured on the Ice Lake part, whose cores run the
//    same AVX2 and BMI2 code at the same costs per instruction.
//  - Zen 3: not measured here; bmi2's bands from the figures of a Zen 3
//    sweep (one core, 15 repetitions): with links a crossover at 5.3-5.8
//    stops (the 352 kept), without links the block loop wins from 1.8 (115).
//    Both came before bmi2's packing got cheaper, which on Ice Lake moved
//    the crossover with links from 5.6 stops to 4: on Zen 3 it likely
//    moved too, which only a new sweep there can say.
//  - Zen 4 and 5: not measured here; the bands measured earlier on Zen 5
//    with engine_bench's dense and sparse documents (avx512 224 with links and
//    16-192 without; bmi2 352 and 16-192), which are also the bands of any
//    other family.
//  - 64-bit ARM: not measured; neon takes bmi2's bands of any other family
//    (352 with links, 16-192 without).

#include "kernels/kernel.h"

#include <cstring>
#include <iterator>

#if defined(__aarch64__)
#define DETAGGER_AARCH64 1
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define DETAGGER_X86_64 1
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace detagger {

// Each kernel's entry, in the namespace of its instruction set.
namespace kernels::portable {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#ifdef DETAGGER_X86_64
namespace kernels::sse2 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#ifdef DETAGGER_HAVE_AVX2_KERNEL
namespace kernels::avx2 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
namespace kernels::bmi2 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#endif
#ifdef DETAGGER_HAVE_AVX512_KERNEL
namespace kernels::avx512 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#endif
#endif
#ifdef DETAGGER_AARCH64
namespace kernels::neon {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#endif

namespace {

#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX2_KERNEL)
struct Cpuid {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Cpuid cpuid(unsigned leaf) {
    Cpuid r;
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuidex(info, static_cast<int>(leaf), 0);
    r = {static_cast<unsigned>(info[0]), static_cast<unsigned>(info[1]), static_cast<unsigned>(info[2]),
         static_cast<unsigned>(info[3])};
#else
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

unsigned long long extendedControlRegister() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    unsigned eax = 0;
    unsigned edx = 0;
    __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
#endif
}

// AVX2 needs the instructions (leaf 7: AVX2 bit 5) and the system saving the
// wide registers (OSXSAVE, leaf 1 ECX bit 27, and XCR0 bits 1 and 2); the
// kernel is built with BMI1 (leaf 7 bit 3) and BMI2 (bit 8) too.
bool processorHasAvx2() {
    if (cpuid(0).eax < 7 || (cpuid(1).ecx & (1u << 27)) == 0 || (extendedControlRegister() & 6) != 6) {
        return false;
    }
    constexpr unsigned kWanted = (1u << 5) | (1u << 3) | (1u << 8);
    return (cpuid(7).ebx & kWanted) == kWanted;
}

// The family number of cpuid leaf 1: the base one, plus the extended one
// where the base one is 0xF.
unsigned familyNumber() {
    const unsigned signature = cpuid(1).eax;
    unsigned family = (signature >> 8) & 0xF;
    if (family == 0xF) {
        family += (signature >> 20) & 0xFF;
    }
    return family;
}

// The block kernel also multiplies without carries (PCLMULQDQ, leaf 1 ECX
// bit 1) and counts bits (POPCNT, bit 23), and it gathers and scatters bits with pext and pdep on every
// block: one cycle on Intel's processors since Haswell (every one with
// AVX2 and BMI2) and on AMD's since Zen 3 (family 19h), but microcoded and
// dozens of times slower on Zen 1 and 2 (family 17h) and on their licensed
// copies, where the AVX2 kernel stays the faster choice.
bool processorHasFastBitGathering() {
    constexpr unsigned kCarrylessAndPopcount = (1u << 1) | (1u << 23);
    if (!processorHasAvx2() || (cpuid(1).ecx & kCarrylessAndPopcount) != kCarrylessAndPopcount) {
        return false;
    }
    const Cpuid vendor = cpuid(0);
    char name[13] = {};
    std::memcpy(name, &vendor.ebx, 4);
    std::memcpy(name + 4, &vendor.edx, 4);
    std::memcpy(name + 8, &vendor.ecx, 4);
    if (std::strcmp(name, "GenuineIntel") == 0) {
        return true;
    }
    if (std::strcmp(name, "AuthenticAMD") == 0) {
        return familyNumber() >= 0x19;
    }
    return false;
}
#endif

#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX512_KERNEL)
// The AVX-512 kernel is the block kernel with wider loads, moves and a
// compress: everything the block kernel needs, and AVX-512 F (leaf 7 EBX
// bit 16), BW (bit 30), VL (bit 31) and VBMI2 (ECX bit 6, the byte
// compress), with the system saving the opmask and ZMM registers as well as
// the AVX ones (XCR0 bits 5, 6 and 7 with 1 and 2).
bool processorHasAvx512() {
    constexpr unsigned long long kAvx512State = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    if (!processorHasFastBitGathering() || (extendedControlRegister() & kAvx512State) != kAvx512State) {
        return false;
    }
    constexpr unsigned kWantedEbx = (1u << 16) | (1u << 30) | (1u << 31);
    constexpr unsigned kWantedEcx = 1u << 6;
    const Cpuid features = cpuid(7);
    return (features.ebx & kWantedEbx) == kWantedEbx && (features.ecx & kWantedEcx) == kWantedEcx;
}
#endif

// Whether the processor runs the kernel, asked once per kernel.
bool always() { return true; }
#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX2_KERNEL)
bool hasAvx2() {
    static const bool has = processorHasAvx2();
    return has;
}
bool hasFastBitGathering() {
    static const bool has = processorHasFastBitGathering();
    return has;
}
#endif
#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX512_KERNEL)
bool hasAvx512() {
    static const bool has = processorHasAvx512();
    return has;
}
#endif

// Every kernel, slowest first, as kKernels lists them: its name, what the
// processor needs for it, whether this one has that, and its entry. A
// kernel this build leaves out has no entry. Everything that names,
// chooses or reports a kernel reads this table.
struct KernelRow {
    KernelInfo info;
    bool (*runsHere)();
};
const KernelRow kTable[] = {
    {{Kernel::Portable, "portable", "any processor", kernels::portable::convert}, always},
#ifdef DETAGGER_X86_64
    {{Kernel::Sse2, "sse2", "x86-64", kernels::sse2::convert}, always},
#else
    {{Kernel::Sse2, "sse2", "x86-64", nullptr}, always},
#endif
#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX2_KERNEL)
    {{Kernel::Avx2, "avx2", "AVX2, BMI1 and BMI2, saved by the system", kernels::avx2::convert}, hasAvx2},
    {{Kernel::Bmi2, "bmi2", "avx2's, PCLMULQDQ and POPCNT, and pext and pdep in one cycle (Intel, AMD since Zen 3)",
      kernels::bmi2::convert},
     hasFastBitGathering},
#else
    {{Kernel::Avx2, "avx2", "AVX2, BMI1 and BMI2, saved by the system", nullptr}, always},
    {{Kernel::Bmi2, "bmi2", "avx2's, PCLMULQDQ and POPCNT, and pext and pdep in one cycle (Intel, AMD since Zen 3)",
      nullptr},
     always},
#endif
#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX512_KERNEL)
    {{Kernel::Avx512, "avx512", "bmi2's, and AVX-512 F, BW, VL and VBMI2, saved by the system",
      kernels::avx512::convert},
     hasAvx512},
#else
    {{Kernel::Avx512, "avx512", "bmi2's, and AVX-512 F, BW, VL and VBMI2, saved by the system", nullptr}, always},
#endif
#ifdef DETAGGER_AARCH64
    {{Kernel::Neon, "neon", "64-bit ARM (Advanced SIMD)", kernels::neon::convert}, always},
#else
    {{Kernel::Neon, "neon", "64-bit ARM (Advanced SIMD)", nullptr}, always},
#endif
};
static_assert(std::size(kTable) == std::size(kKernels), "one row per kernel");

const KernelRow& row(Kernel kernel) {
    for (const KernelRow& r : kTable) {
        if (r.info.kernel == kernel) {
            return r;
        }
    }
    return kTable[0];
}

}  // namespace

ProcessorFamily familyOf(const char* vendor, unsigned family, bool hasAvx512) {
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        return hasAvx512 ? ProcessorFamily::IntelWithAvx512 : ProcessorFamily::IntelWithoutAvx512;
    }
    if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        if (family >= 0x1A || (family == 0x19 && hasAvx512)) {
            return ProcessorFamily::Zen4OrLater;
        }
        if (family == 0x19) {
            return ProcessorFamily::Zen3;
        }
    }
    return ProcessorFamily::Other;
}

ProcessorFamily processorFamily() {
#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX2_KERNEL)
    static const ProcessorFamily family = [] {
        const Cpuid leaf0 = cpuid(0);
        char vendor[13] = {};
        std::memcpy(vendor, &leaf0.ebx, 4);
        std::memcpy(vendor + 4, &leaf0.edx, 4);
        std::memcpy(vendor + 8, &leaf0.ecx, 4);
#ifdef DETAGGER_HAVE_AVX512_KERNEL
        const bool avx512 = hasAvx512();
#else
        const bool avx512 = false;
#endif
        return familyOf(vendor, familyNumber(), avx512);
    }();
    return family;
#else
    return ProcessorFamily::Other;
#endif
}

const KernelInfo& kernelInfo(Kernel kernel) { return row(kernel).info; }

bool kernelAvailable(Kernel kernel) {
    const KernelRow& r = row(kernel);
    return r.info.convert != nullptr && r.runsHere();
}

Kernel bestKernel() { return chooseKernel(nullptr, kernelAvailable).kernel; }

KernelChoice chooseKernel(const char* forced, bool (*available)(Kernel)) {
    Kernel best = Kernel::Portable;
    for (const KernelRow& r : kTable) {
        if (available(r.info.kernel)) {
            best = r.info.kernel;
        }
    }
    if (forced == nullptr || *forced == '\0') {
        return {best, {}};
    }
    std::string names;
    for (const KernelRow& r : kTable) {
        if (std::strcmp(forced, r.info.name) == 0) {
            if (available(r.info.kernel)) {
                return {r.info.kernel, {}};
            }
            return {best, std::string("DETAGGER_KERNEL=") + forced + ": this processor cannot run the " + forced +
                              " kernel; running " + kernelName(best)};
        }
        names += names.empty() ? "" : ", ";
        names += r.info.name;
    }
    return {best, std::string("DETAGGER_KERNEL=") + forced + ": no such kernel (" + names + "); running " +
                      kernelName(best)};
}

KernelFunction kernelFunction(Kernel kernel) {
    // The nearest kernel at or below `kernel` that runs here: the portable
    // one runs everywhere. The run report names the kernel by the function
    // that ran (kernelRunBy), so a fallback never passes for the kernel asked.
    KernelFunction function = kernels::portable::convert;
    for (const KernelRow& r : kTable) {
        if (kernelAvailable(r.info.kernel)) {
            function = r.info.convert;
        }
        if (r.info.kernel == kernel) {
            break;
        }
    }
    return function;
}

Kernel kernelRunBy(KernelFunction function) {
    for (const KernelRow& r : kTable) {
        if (r.info.convert == function) {
            return r.info.kernel;
        }
    }
    return Kernel::Portable;
}

const char* kernelName(Kernel kernel) { return row(kernel).info.name; }

}  // namespace detagger

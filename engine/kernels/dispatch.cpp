// Choosing a kernel: at run time, from what the processor reports.

#include "kernels/kernel.h"


#if defined(__x86_64__) || defined(_M_X64)
#define DETAGGER_X86_64 1
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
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
#endif
#endif

namespace {

bool processorHasAvx2() {
#if !defined(DETAGGER_X86_64) || !defined(DETAGGER_HAVE_AVX2_KERNEL)
    return false;
#elif defined(_MSC_VER) && !defined(__clang__)
    // AVX2 needs the instructions (leaf 7) and the system saving the wide
    // registers (OSXSAVE and XCR0 bits 1 and 2).
    int info[4];
    __cpuid(info, 1);
    if ((info[2] & (1 << 27)) == 0 || (_xgetbv(0) & 6) != 6) {
        return false;
    }
    // Leaf 7: AVX2 (bit 5) and the bit-manipulation sets BMI1 (3) and BMI2
    // (8), which the kernel is built with too.
    __cpuidex(info, 7, 0);
    constexpr int kWanted = (1 << 5) | (1 << 3) | (1 << 8);
    return (info[1] & kWanted) == kWanted;
#else
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0;
#endif
}

}  // namespace

bool kernelAvailable(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable:
        return true;
    case Kernel::Sse2:
#ifdef DETAGGER_X86_64
        return true;
#else
        return false;
#endif
    case Kernel::Avx2: {
        static const bool available = processorHasAvx2();
        return available;
    }
    }
    return false;
}

Kernel bestKernel() {
    if (kernelAvailable(Kernel::Avx2)) {
        return Kernel::Avx2;
    }
    return kernelAvailable(Kernel::Sse2) ? Kernel::Sse2 : Kernel::Portable;
}

KernelFunction kernelFunction(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable:
        break;
    case Kernel::Sse2:
#ifdef DETAGGER_X86_64
        return kernels::sse2::convert;
#else
        break;
#endif
    case Kernel::Avx2:
#if defined(DETAGGER_X86_64) && defined(DETAGGER_HAVE_AVX2_KERNEL)
        if (kernelAvailable(Kernel::Avx2)) {
            return kernels::avx2::convert;
        }
#endif
        return kernelFunction(Kernel::Sse2);
    }
    return kernels::portable::convert;
}

const char* kernelName(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable:
        return "portable";
    case Kernel::Sse2:
        return "sse2";
    case Kernel::Avx2:
        return "avx2";
    }
    return "unknown";
}

}  // namespace detagger

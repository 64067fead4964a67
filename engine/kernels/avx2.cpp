// The kernel for processors with AVX2: the machine over blocks classified by
// two 32-byte loads. Built with AVX2 enabled for this file alone and run only
// where the processor has it.

#if defined(__AVX2__)
#include "kernels/avx2_classifier.h"
#include "kernels/machine.h"

namespace detagger::kernels::avx2 {

char* convert(const char* begin, const char* end, char* out, ConversionState& state, const ConversionRules& rules) {
    return Machine<Avx2Classifier>::run(begin, end, out, state, rules);
}

}  // namespace detagger::kernels::avx2
#endif

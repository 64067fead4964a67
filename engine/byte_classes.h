// Scanning for the next byte that matters in the current state.
//
// Each state of the conversion stops at one or two bytes (the text at "<" and
// "&", a tag at ">", a quoted value at the closing quote, ...); everything in
// between is dropped or copied as one run. The scanners here find that next
// byte sixteen bytes at a time with SSE2 where the compiler targets it, and
// with a plain byte loop everywhere else. The copying scanners store each
// block they test straight to the output before looking at it, so a run is
// copied by the same load that scans it; they may therefore write up to 15
// bytes past the run's end, which the caller has reserved and later
// overwrites.
#pragma once

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define DETAGGER_HAVE_SSE2 1
#include <emmintrin.h>
#endif

namespace detagger {

inline constexpr std::size_t kScanOvershoot = 16;

#ifdef DETAGGER_HAVE_SSE2
inline unsigned firstSetBit(int mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward(&index, static_cast<unsigned long>(mask));
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
#endif
}

// Bit i set where block byte i equals a or b.
inline int matchMask(__m128i block, __m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, a), _mm_cmpeq_epi8(block, b)));
}
#endif

// The first byte in [p, end) equal to a or b, or end; when `out` is not null
// the bytes before it are copied to *out, which is advanced past them.
// Pass a == b to look for one byte.
template <bool kCopy>
inline const char* scanTo(const char* p, const char* end, char a, char b, char** out) {
#ifdef DETAGGER_HAVE_SSE2
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (kCopy) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(*out), block);
        }
        const int mask = matchMask(block, va, vb);
        if (mask != 0) {
            const unsigned at = firstSetBit(mask);
            if constexpr (kCopy) {
                *out += at;
            }
            return p + at;
        }
        p += 16;
        if constexpr (kCopy) {
            *out += 16;
        }
    }
#endif
    const char* start = p;
    while (p < end && *p != a && *p != b) {
        ++p;
    }
    if constexpr (kCopy) {
        std::memcpy(*out, start, static_cast<std::size_t>(p - start));
        *out += p - start;
    }
    return p;
}

inline const char* skipTo(const char* p, const char* end, char a, char b) {
    return scanTo<false>(p, end, a, b, nullptr);
}

inline const char* copyTo(const char* p, const char* end, char a, char b, char*& out) {
    return scanTo<true>(p, end, a, b, &out);
}

}  // namespace detagger

// Scanning for the next byte that matters in the current state.
//
// Each state of the conversion stops at one or two bytes (the text at "<" and
// "&", a tag at ">", a quoted value at the closing quote, ...); everything in
// between is dropped or copied as one run. The scanners here find that next
// byte: with SSE2 sixteen bytes at a time where the compiler targets it, and
// with a plain byte loop everywhere else.
#pragma once

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define DETAGGER_HAVE_SSE2 1
#include <emmintrin.h>
#endif

namespace detagger {

// The first byte in [p, end) equal to `a`, or end.
inline const char* findByte(const char* p, const char* end, char a) {
    const void* hit = std::memchr(p, a, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

inline const char* findEitherPlain(const char* p, const char* end, char a, char b) {
    while (p < end && *p != a && *p != b) {
        ++p;
    }
    return p;
}

// The first byte in [p, end) equal to `a` or `b`, or end.
inline const char* findEither(const char* p, const char* end, char a, char b) {
#ifdef DETAGGER_HAVE_SSE2
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
#if defined(_MSC_VER) && !defined(__clang__)
            unsigned long index;
            _BitScanForward(&index, static_cast<unsigned long>(mask));
            return p + index;
#else
            return p + __builtin_ctz(static_cast<unsigned>(mask));
#endif
        }
        p += 16;
    }
#endif
    return findEitherPlain(p, end, a, b);
}

}  // namespace detagger

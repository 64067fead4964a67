// The shuffles that pack the kept bytes of an 8-byte group to its front, one
// for each 8-bit keep mask: byte n of a shuffle is the place of the n-th
// kept byte. A table lookup by byte (pshufb, tbl) with it packs the group;
// the bytes past the kept ones are left over, for the next group's store
// to overwrite. Each shuffle is there as the low group of 16 bytes and as
// the high one, whose places are 8 more, so that two loads make the
// shuffle of 16. Shared by the block kernels that pack 8 bytes at a time
// (bmi2.cpp, neon.cpp).
#pragma once

#include <cstdint>

namespace detagger::kernels {
namespace {

struct PackTable {
    std::uint64_t low[256];
    std::uint64_t high[256];
};
constexpr PackTable kPackTable = [] {
    PackTable table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t shuffle = 0;
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i) & 1) {
                shuffle |= std::uint64_t{i} << (8 * n++);
            }
        }
        table.low[mask] = shuffle;
        table.high[mask] = shuffle + 0x0808080808080808ull;
    }
    return table;
}();

}  // namespace
}  // namespace detagger::kernels

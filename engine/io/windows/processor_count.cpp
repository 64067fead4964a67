#include "io/processor_count.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace detagger {

unsigned usableProcessorCount() {
    // The process's affinity within its processor group, as start /affinity
    // and job objects set it.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
        count = static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    }
    if (count == 0) {
        count = std::thread::hardware_concurrency();
    }
    return count == 0 ? 1 : count;
}

}  // namespace detagger

#include "io/processor_count.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace detagger {

unsigned usableProcessorCount() {
    unsigned count = 0;
#if defined(__linux__)
    // taskset, cgroup cpusets and container limits all show in the affinity;
    // the processors the machine has do not say which of them this process
    // may use.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        count = static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    if (count == 0) {
        count = std::thread::hardware_concurrency();
    }
    return count == 0 ? 1 : count;
}

}  // namespace detagger

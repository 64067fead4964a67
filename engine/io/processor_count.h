// How many processors this process may run on: its affinity where the
// system keeps one, else the processors the system reports; at least 1.
#pragma once

namespace detagger {

unsigned usableProcessorCount();

}  // namespace detagger

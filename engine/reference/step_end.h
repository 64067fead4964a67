#pragma once

namespace detagger {

// How a step of the conversion ended: the run goes on in its text state with
// the next character, or the input is exhausted and the run finishes.
enum class StepEnd { Continue, Exhausted };

}  // namespace detagger

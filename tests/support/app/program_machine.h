// The tests' virtual PC with every record of the program back at its initial value and the program's hooks
// installed, before and after the test; for tests of the program as a whole.
#pragma once
#include "support/test_pc.h"

namespace kvtest {

struct ProgramMachine : TestPc {
    ProgramMachine();
    ~ProgramMachine();
};

// Frees the program's memory, resets every layer's records and the not-built observer, and installs the
// program's hooks as start-up does.
void resetProgramState();

} // namespace kvtest

// The program's test machine.
#include "support/app/program_machine.h"

#include "app/layer_reset.h"
#include "app/program_hooks.h"
#include "docview/layer_reset.h"
#include "files/layer_reset.h"
#include "modes/layer_reset.h"
#include "prefs/layer_reset.h"
#include "print/layer_reset.h"
#include "support/display/display_pc.h"

namespace kvtest {

// Resets the display layer and everything under it first, then the layers above it. The program's
// hooks are installed only once every record is back at its initial value.
void resetProgramState()
{
    resetDisplayAndBelow();
    kv::resetFilesLayer();
    kv::resetPrintLayer();
    kv::resetModesLayer();
    kv::resetPrefsLayer();
    kv::resetDocviewLayer();
    kv::resetAppLayer();
    kv::installProgramHooks();
}

// Resetting both on construction and on destruction keeps one test's records from reaching the
// next.
ProgramMachine::ProgramMachine() { resetProgramState(); }

ProgramMachine::~ProgramMachine() { resetProgramState(); }

} // namespace kvtest

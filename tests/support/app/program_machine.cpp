// The program's test machine.
#include "support/app/program_machine.h"

#include "analysis/layer_reset.h"
#include "app/layer_reset.h"
#include "app/program_hooks.h"
#include "display/layer_reset.h"
#include "files/layer_reset.h"
#include "instrument/layer_reset.h"
#include "model/layer_reset.h"
#include "model/program_memory.h"
#include "modes/layer_reset.h"
#include "screen/layer_reset.h"
#include "support/model/not_built_log.h"
#include "ui/layer_reset.h"

namespace kvtest {

void resetProgramState()
{
    kv::freeProgramMemory();
    kv::resetModelLayer();
    kv::resetInstrumentLayer();
    kv::resetAnalysisLayer();
    kv::resetScreenLayer();
    kv::resetUiLayer();
    kv::resetDisplayLayer();
    kv::resetFilesLayer();
    kv::resetModesLayer();
    kv::resetAppLayer();
    kv::installProgramHooks();
    kvtest::observeNotBuilt({});
}

ProgramMachine::ProgramMachine() { resetProgramState(); }

ProgramMachine::~ProgramMachine() { resetProgramState(); }

} // namespace kvtest

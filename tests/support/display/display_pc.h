// The tests' virtual PC with the records of every layer up to the display at their start-up values, before
// and after the test.
#pragma once
#include "analysis/layer_reset.h"
#include "display/layer_reset.h"
#include "instrument/layer_reset.h"
#include "model/layer_reset.h"
#include "model/program_memory.h"
#include "screen/layer_reset.h"
#include "support/test_pc.h"
#include "ui/layer_reset.h"

namespace kvtest {

inline void resetDisplayAndBelow()
{
    kv::freeProgramMemory();
    kv::resetModelLayer();
    kv::resetInstrumentLayer();
    kv::resetAnalysisLayer();
    kv::resetScreenLayer();
    kv::resetUiLayer();
    kv::resetDisplayLayer();
}

struct DisplayPc : TestPc {
    DisplayPc() { resetDisplayAndBelow(); }
    ~DisplayPc() { resetDisplayAndBelow(); }
};

} // namespace kvtest

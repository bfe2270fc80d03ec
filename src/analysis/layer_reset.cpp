// The reset of this layer's records.
#include "analysis/layer_reset.h"

#include "analysis/spectrum_analysis.h"

namespace kv {

void resetAnalysisLayer()
{
    resetSpectra();
}

} // namespace kv

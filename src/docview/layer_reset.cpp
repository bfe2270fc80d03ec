// The reset of this layer's records.
#include "docview/layer_reset.h"

#include "docview/document_viewer.h"
#include "docview/plotter_language.h"

namespace kv {

void resetDocviewLayer()
{
    documentViewer = DocumentViewerState{};
    plotter = PlotterState{};
}

} // namespace kv

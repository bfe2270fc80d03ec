// The document viewer of the simple menu (not built yet).
#include "docview/document_viewer.h"

#include "model/not_built.h"

namespace kv {

void showDocument() { reportNotBuilt("showDocument"); }

} // namespace kv

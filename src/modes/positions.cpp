// Trace positions, markers, paging, zoom and the mouse on the measuring screen (not built yet).
#include "modes/positions.h"

#include <string>

#include "model/not_built.h"

namespace kv {

void mouseClick() { reportNotBuilt("mouseClick"); }
void stepSizeKey(int key) { reportNotBuilt("stepSizeKey " + std::string(1, char(key))); }
void positionKey(int key) { reportNotBuilt("positionKey " + std::string(1, char(key))); }
void pagingKey(int key) { reportNotBuilt("pagingKey " + std::to_string(key)); }
void limitMarkerItem(int low, int high) { reportNotBuilt("limitMarkerItem " + std::to_string(low) + " " + std::to_string(high)); }
void chooseZoom() { reportNotBuilt("chooseZoom"); }

} // namespace kv

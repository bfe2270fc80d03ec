// Hard copies of the screen and printed pages of a measurement (not built yet).
#include "print/hard_copy.h"

#include "model/not_built.h"

namespace kv {

void printScreen() { reportNotBuilt("printScreen"); }
void printMenu() { reportNotBuilt("printMenu"); }

} // namespace kv

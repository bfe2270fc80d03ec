// The document viewer of the simple menu (not built yet).
#pragma once

namespace kv {

// The document viewer (F9 of the simple menu).
void showDocument();

} // namespace kv

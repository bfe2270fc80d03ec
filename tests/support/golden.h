// Pixel tests: a frame against a reviewed PNG, at zero tolerance.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/video.h"

namespace kvtest {

// Compares frame with the PNG at goldenPath (relative to the tests folder, e.g. "platform/golden/x.png").
// On a difference, or a missing golden, it writes "<name>-ACTUAL.png" beside the golden and fails, saying
// where the first difference lies. With KV_UPDATE_GOLDEN=1 in the environment it writes the golden instead
// (to be looked at before it is committed) and passes.
::testing::AssertionResult matchesGolden(const pc::Frame& frame, const std::string& goldenPath);

} // namespace kvtest

// The modes layer's one reset: a fresh run starts without the hooks an earlier one filled in.
#include <gtest/gtest.h>

#include "modes/layer_reset.h"
#include "modes/mode_options.h"
#include "modes/transient.h"

namespace {

void noTitle() {}
void noPage(int32_t) {}
void noKey() {}

TEST(ModesLayer, TheResetEmptiesEveryHookRecord)
{
    kv::modeOptionHooks = {noTitle, noPage, noTitle};
    kv::transientHooks.dispatchKey = noKey;
    kv::resetModesLayer();
    EXPECT_EQ(kv::modeOptionHooks.titleLine, nullptr);
    EXPECT_EQ(kv::modeOptionHooks.pageText, nullptr);
    EXPECT_EQ(kv::modeOptionHooks.transFileLine, nullptr);
    EXPECT_EQ(kv::transientHooks.dispatchKey, nullptr);
}

} // namespace

// What a run is wired with, as the options choose it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "host/run.h"

namespace {

// Virtual time wherever the model answers on the port or nothing does, window or not; the real clock only for
// a real instrument, headless too.
TEST(RunClock, OnlyARealInstrumentRunsOnRealTime)
{
    struct Case {
        std::vector<std::string> args;
        bool isVirtual;
    } cases[] = {
        {{}, true},
        {{"--instrument", "sim@278"}, true},
        {{"--instrument", "none"}, true},
        {{"--instrument", "ppdev:/dev/parport0"}, false},
        {{"--headless"}, true},
        {{"--headless", "--instrument", "none"}, true},
        {{"--headless", "--instrument", "ppdev:/dev/parport0"}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const host::ParseResult parsed = host::parseOptions(c.args);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(host::clockFor(parsed.options)->isVirtual(), c.isVirtual);
    }
}

} // namespace

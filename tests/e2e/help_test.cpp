// F1 in the running program: the help files the host installs into the program directory and the pages
// of the selected panel key's topic on the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

// Reads a file from the KV_ASSETS directory whole and in binary, so it compares byte for byte with
// what the run installed; a file that cannot be opened reads as an empty string.
std::string asset(const char* name)
{
    std::ifstream in(std::string(KV_ASSETS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Help, F1OnTimeDivShowsItsPagesAndEscLeavesTheScreenAsItWas)
{
    // Key 7 of LIVE's advanced panel is TIME/DIV; the instrument is left out so the screen stands still.
    auto run = runProgram("wait 2 s\nkey right\nkey right\nkey right\nkey right\nkey right\nkey right\n"
                          "screenshot $DIR/before.png\nkey f1\nwait 100 ms\nscreenshot $DIR/page1.png\n"
                          "key pgdn\nwait 100 ms\nscreenshot $DIR/page2.png\nkey esc\nwait 100 ms\n"
                          "screenshot $DIR/after.png\nquit\n",
                          {"--instrument", "none", "--text-log", "$DIR/text.log"});
    // Every later check reads files of this run, so a failed run stops here with its error output.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.file("C/KV520/KV520ENG.INF"), asset("KV520ENG.INF")) << "installed in the program directory";
    EXPECT_EQ(run.file("C/KV520/KV520ENG.HLP"), asset("KV520ENG.HLP"));
    const std::string log = run.file("text.log");
    // The searches below start at the first line ending in " TIME/DIV", so only text logged from
    // the help window's title on can satisfy them.
    const size_t title = log.find(" TIME/DIV\n");
    ASSERT_NE(title, std::string::npos) << log;
    const std::string shown = log.substr(title);
    EXPECT_NE(shown.find(" Sets the time base: how much time one horizontal division\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" F3 makes the time base one step slower, F4 one step\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("      PgDn (Esc=exit)\n"), std::string::npos) << shown;
    // The PgUp hint is looked for only after the second page's first line, so it must belong to
    // that page.
    const size_t second = shown.find(" - Aim for two to five periods of the signal on the screen.\n");
    ASSERT_NE(second, std::string::npos) << "PgDn shows page 2";
    EXPECT_NE(shown.find("      PgUp (Esc=exit)\n", second), std::string::npos);
    // With no instrument nothing on the screen moves, so equal PNG files mean Esc restored every
    // pixel the window covered.
    EXPECT_EQ(run.file("before.png"), run.file("after.png")) << "the window leaves the screen as it was";
    EXPECT_NE(run.file("before.png"), run.file("page1.png"));
}

TEST(Help, F1AndQuestionMarkOnTheFirstKeyOpenItsTopic)
{
    auto run = runProgram("wait 2 s\nkey f1\nwait 100 ms\nkey esc\nwait 100 ms\nkey ?\nwait 100 ms\nkey esc\nquit\n",
                          {"--instrument", "none", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    const size_t first = log.find(" LIVE / FREEZE\n");
    ASSERT_NE(first, std::string::npos) << log;
    // Starting one past the first match finds a second title, the one opened by the question mark.
    EXPECT_NE(log.find(" LIVE / FREEZE\n", first + 1), std::string::npos) << "opened twice";
}

} // namespace

// The guide of the document viewer in the running program's installation: the host puts the guide the
// build drew into the program directory and brings an old copy up to date.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

std::string builtGuide()
{
    std::ifstream in(std::string(KV_BUILT_ASSETS) + "/KV520.DOC", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Document, TheGuideIsInstalledInTheProgramDirectoryAndKeptUpToDate)
{
    const std::string guide = builtGuide();
    ASSERT_GT(guide.size(), 10000u) << "the build drew the guide";
    EXPECT_TRUE(guide.starts_with("IN;IP0,0,8534,6386;SC0,10000,0,10000;SP1;PA;\r\n"));
    auto run = runProgram("quit\n", {"--instrument", "none"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.file("C/KV520/KV520.DOC"), guide);

    std::ofstream(run.dir + "/C/KV520/KV520.DOC", std::ios::binary | std::ios::trunc) << "PA;PU0,0;PD10,10;";
    auto again = runProgram("quit\n", {"--instrument", "none", "--drive", "C=" + run.dir + "/C"});
    ASSERT_EQ(again.status, 0) << again.err;
    std::ifstream in(run.dir + "/C/KV520/KV520.DOC", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), guide);
}

} // namespace

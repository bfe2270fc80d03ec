// The directory keeper when the program is asked to end while it is held.
#include <gtest/gtest.h>

#include "files/file_io.h"
#include "files/files_fixture.h"
#include "platform/machine.h"

namespace {

using namespace kvtest;

TEST(DirectoryKeeper, AnEndRequestedWhileItIsHeldEndsTheProgramInsteadOfAborting)
{
    // A window closed while a file dialog waits: the request is taken up by the keeper's restore, which
    // must let the program's end pass instead of aborting the process from a destructor.
    FilesScreen s;
    s.makeDirectory("DATA");
    bool ended = false;
    try {
        kv::DirectoryKeeper keeper;
        ASSERT_TRUE(keeper.change("DATA"));
        pc::requestClose();
    } catch (const pc::ProgramEnded& e) {
        ended = e.exitCode == 0;
    }
    EXPECT_TRUE(ended);
}

} // namespace

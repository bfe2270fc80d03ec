// The start-up screen's texts, and the screen as a user sees it on a VGA with a mouse.
#include <gtest/gtest.h>

#include "display/startup_screen.h"

namespace {

TEST(StartupScreen, AdapterAndAvailabilityTexts)
{
    struct Case {
        int driver;
        const char* text;
    } cases[] = {{7, " HERCULES 720x348"}, {1, " CGA 640x200"},  {2, " MCGA 640x200"}, {8, " ATT400 640x400"},
                 {3, " EGA 640x350"},      {4, " EGA 640x350"},  {5, " EGA 640x350"},  {9, " VGA 640x480"},
                 {10, " PC3270 720x350"}};
    for (const Case& c : cases) EXPECT_EQ(kv::adapterText(c.driver), c.text) << c.driver;
    EXPECT_EQ(" GRAPHICS MODE :" + kv::adapterText(9), " GRAPHICS MODE : VGA 640x480");
    EXPECT_EQ(kv::mouseAndColourText(true, true), " MOUSE AVAILABLE,  COLOURS ARE AVAILABLE WITH SETTINGS");
    EXPECT_EQ(kv::mouseAndColourText(false, false), " MOUSE NOT FOUND,  NO COLOURS AVAILABLE");
}

} // namespace

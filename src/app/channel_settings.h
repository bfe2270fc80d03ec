// The settings of one input channel (CH1 SET, CH2 SET) and of the VOLT meter displays (DISPLAYS), with the
// small menus the screen labels open directly.
#pragma once
#include <array>
#include <string_view>

#include "model/device_record.h"
#include "model/record_limits.h"

namespace kv {

// The unit table: the menu label and the unit text it stands for; the last row stands for a unit the user
// types. The degree sign is character F8h.
struct UnitRow {
    std::string_view label, text;
};
inline constexpr std::array<UnitRow, 13> kUnitTable{{{"VOLT", "V"},
                                                     {"AMPERE", "A"},
                                                     {"DEGREE F", "\xF8" "F"},
                                                     {"DEGREE C", "\xF8" "C"},
                                                     {"WATT", "W"},
                                                     {"PERCENT", "%"},
                                                     {"METER", "M"},
                                                     {"KILOGRAM", "kG"},
                                                     {"NEWTON", "N"},
                                                     {"COULOMB", "C"},
                                                     {"BAR", "B"},
                                                     {"HERTZ", "Hz"},
                                                     {" ", ""}}};
inline constexpr int kTypedUnitRow = 13;
inline constexpr size_t kUnitTextLength = 5;

// Module state: the item each menu window starts on, the one chosen last.
struct ChannelSettingsState {
    std::array<int, 2> scopeChannelItem{1, 1}; // scope channel menu of channel 1, 2
    std::array<int, 2> voltChannelItem{1, 1};  // VOLT channel menu of channel 1, 2
    int displayItem = 1;                       // display menu, shared by all displays
    int displaysItem = 1;                      // DISPLAYS menu
};
extern ChannelSettingsState channelMenus;

// CH1 SET (channel 1) and CH2 SET (channel 2) of the advanced menu for the current device, with the redraws
// the changes need.
void channelSettings(int channel);
// The menu windows; each changes the record it is given and stays until Esc.
void scopeChannelMenu(int channel, DeviceRecord& record);
void voltChannelMenu(int channel, DeviceRecord& record);
void displaysMenu(DeviceRecord& record);
void displayMenu(int display, DeviceRecord& record);

// The small menus, also opened by clicks on the screen labels. Each changes the record it is given; the
// caller stores it and redraws.
void chooseInputRange(int channel, DeviceRecord& record);
void chooseInputMode(DeviceRecord& record);
void chooseUnit(int channel, DeviceRecord& record);
void enterUnitText(Str<5>& unitText);
void chooseMeasureType(int display, DeviceRecord& record);
void chooseDisplayFunction(int display, DeviceRecord& record);
void chooseDisplayCount(DeviceRecord& record);

// UNITS/VOLT as stored: a magnitude below 0.0000001 becomes 0.0000001 with the value's sign (0 positive).
double avoidZero(double value);

} // namespace kv

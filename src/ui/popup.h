// Popup menus: the modal list, the colour list with its live preview, and the menu window that stays open
// between choices; each call site keeps the popup's place in its own position slot.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/window.h"

namespace kv {

// The position slots, one per popup call site, stored in the definition file in this order (x, then y).
// Slots not yet claimed by a call site keep their place in the file for later ones.
namespace popupSlot {
inline constexpr int kDeviceMenu = 0;            // "DEVICE"
inline constexpr int kTimeDiv = 1;               // "TIME/DIV" of LIVE and HOLD
inline constexpr int kMagnification = 2;         // "TIME-MAG." and "FREQ-MAG."
inline constexpr int kTriggerTimeOut = 3;        // "TRIGGER TIME-OUT"
inline constexpr int kTriggerHysteresis = 4;     // "TRIGGER HYSTERESIS"
inline constexpr int kTriggerSource = 5;         // "TRIGGER SOURCE"
inline constexpr int kDigitThickness = 6;        // "DIGIT THICKNESS"
inline constexpr int kToneMenu = 7;              // "Set sound frequency"
inline constexpr int kToneFrequency = 8;         // "FREQUENCY" of the tones
inline constexpr int kScopeChannelMenu = 9;      // the scope channel menu
inline constexpr int kVoltChannelMenu = 10;      // the VOLT channel menu
inline constexpr int kDisplayMenu = 11;          // the VOLT display menu
inline constexpr int kDisplaysMenu = 12;         // "DISPLAYS"
inline constexpr int kInputRange = 13;           // input range of a channel
inline constexpr int kInputMode = 14;            // "Measure Mode CH2"
inline constexpr int kUnit = 15;                 // "UNIT"
inline constexpr int kUnitText = 16;             // the "Enter UNIT string" window
inline constexpr int kMeasureType = 17;          // "MEASURING"
inline constexpr int kDisplayFunction = 18;      // "DISPLAY"
inline constexpr int kDisplayCount = 19;         // "NUMBER OF DISPLAYS"
inline constexpr int kFftOptions = 20;           // "FFT OPTIONS"
inline constexpr int kFftWindow = 21;            // "WINDOW"
inline constexpr int kAverageSpectrum = 22;      // "AVERAGE SPECTRUM"
inline constexpr int kFftHoldPoint = 23;         // "FFT-HOLD POINT"
inline constexpr int kAcquireTo = 24;            // "ACQUIRE TO"
inline constexpr int kZoom = 25;                 // "ZOOM"
inline constexpr int kSpectrumFrequency = 26;    // "FREQUENCY" of SPECTRUM
inline constexpr int kCentreFrequency = 27;      // "CENTER FREQ." of VOLT and TRANS
inline constexpr int kChannelMode = 28;          // "MEASURE MODE" of LIVE, HOLD, SPECTRUM and TRANS
inline constexpr int kTransMeasureMode = 29;     // "MEASURE MODE" of the transient recorder
inline constexpr int kPrintTo = 30;              // "PRINT TO" of the simple menu
inline constexpr int kPrintDestination = 31;     // "PRINT TO" of the advanced menu
inline constexpr int kSettingsMenu = 32;         // "DEFAULT SETTINGS"
inline constexpr int kDataFileType = 33;         // "SET DATAFILE TYPE"
inline constexpr int kPrinterPort = 34;          // "PRINTER PORT"
inline constexpr int kPrinterType = 35;          // "PRINTER TYPE"
inline constexpr int kDefaultDirectory = 36;     // "DEFAULT DIRECTORY"
inline constexpr int kColourMenu = 37;           // "COLOURS"
inline constexpr int kColourChoice = 38;         // "SELECT COLOUR"
inline constexpr int kGeneratorMenu = 39;        // the generator's " SETTINGS CH1"
inline constexpr int kMiscellaneousMenu = 40;    // the miscellaneous menu
inline constexpr int kReserved41 = 41;           // not claimed yet
inline constexpr int kReserved42 = 42;           // not claimed yet
inline constexpr int kReserved43 = 43;           // not claimed yet
inline constexpr int kCount = 44;
} // namespace popupSlot

// Module state: the stored positions. The settings loader fills them, the settings writer stores them.
struct PopupState {
    std::array<WindowPosition, popupSlot::kCount> slots{}; // by popupSlot number; (20, 20) until loaded
};
extern PopupState popups;

// The slot of a call site (a popupSlot number).
WindowPosition& popupPosition(int slot);

inline constexpr int kPopupMaxItems = 18;
inline constexpr size_t kPopupItemLength = 20;      // popupList and colourPopup
inline constexpr size_t kMenuItemLength = 29;       // menu window
inline constexpr size_t kPopupTitleLength = 30;     // title and info line
inline constexpr std::string_view kHelpPopupMenu = "{POPUP_MENU},";

struct PopupChoice {
    int index = 1;          // 1-based item (popupList, menu window) or 0-based colour (colourPopup)
    bool cancelled = false; // Esc, Space or the right button
};

// The modal list. Opens at the slot with current marked (limited to 1 … count), lets the user choose and
// closes. Accepted: the item chosen, and a move of the popup stays in the slot. Cancelled: current as
// passed in, and the slot keeps the place it had at opening. items: 1 … 18 texts of up to 20 characters,
// written with justification (kJustifyLeft, kJustifyCentre, kJustifyRight); an empty title or info omits
// that area.
PopupChoice popupList(WindowPosition& slot, int current, int justification, std::span<const std::string_view> items,
                      std::string_view title, std::string_view info);

// The answers of a question: popupList with centred items, no info line, and a letter that begins an item
// answers with that item at once (Y and N of a YES/NO question).
PopupChoice popupAnswer(WindowPosition& slot, int current, std::span<const std::string_view> items, std::string_view title);

// The colour list: palette register paletteRegister shows (selection − 1) + paletteOffset while the user
// chooses, and Left and Right step paletteOffset by 16 (0, 16, 32, 48). Accepted: the 0-based colour, the
// register and paletteOffset keep the new values. Cancelled: currentColour, and register, paletteOffset
// and slot get back their values at opening.
PopupChoice colourPopup(WindowPosition& slot, int currentColour, std::span<const std::string_view> items,
                        std::string_view title, std::string_view info, int paletteRegister, int16_t& paletteOffset);

// The menu window: open once, run as often as the caller acts on choices (it may rewrite item texts with
// writeField meanwhile), close once the user has cancelled. runMenuWindow returns the selection in both
// cases and leaves the window open; a move of the window stays in the slot.
void openMenuWindow(Window& w, WindowPosition& slot, int current, std::span<const std::string_view> items,
                    std::string_view title, std::string_view info);
PopupChoice runMenuWindow(Window& w, WindowPosition& slot, int current, std::span<const std::string_view> items);
void closeMenuWindow(Window& w);

} // namespace kv

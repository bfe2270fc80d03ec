// The texts of a printed page: the device title, the values along the time (or frequency, or sample)
// axis, the measurement's date, time and file, the amplitude labels and captions of both channels, the
// date and time of printing and the user texts.
#pragma once
#include <array>
#include <string>

#include "model/device_record.h"

namespace kv {

inline constexpr size_t kPageLineLength = 70; // title, lines below the graticule, user texts
inline constexpr size_t kPageLabelLength = 6; // one amplitude label

struct PageTexts {
    std::string title;                                  // device title and channel mode, 70 characters
    std::array<std::string, 5> lines;                   // the five lines below the graticule, 70 each
    std::array<std::array<std::string, 9>, 2> labels{}; // per channel, slot 0 (k = -4) ... 8 (k = 4)
    std::array<std::string, 2> captions;                // "CH1 " and the (prefixed) unit, per channel
    std::array<std::string, 2> couplings;               // "AC", "DC" or two blanks, per channel
    std::string date;                                   // "Date : MM-DD-YY", 15 characters
    std::string time;                                   // "Time : hh:mm:ss", 15 characters
    std::array<std::string, 3> userTexts;               // padded to 70 characters
};

// Module state: the texts of the page being printed.
struct PageTextState {
    PageTexts texts; // filled by preparePageTexts, the date and time by takePrintDateTime
};
extern PageTextState pageTexts;

// Takes the date and time of printing from the DOS clock (the print command does so before the port is
// handed over, so that the page shows when the print was asked for).
void takePrintDateTime();
// Fills the page texts for the current device from its record and the screen's scales; VOLT gets only
// the date and time lines. The date and time of printing are left as takePrintDateTime set them.
void preparePageTexts();

// Puts text into line at position (counted from 1), the line staying 70 characters long.
void insertText(std::string& line, size_t position, std::string_view text);
// The channels drawn in a channel mode (CH 1 and ADD channel 1, CH 2 channel 2, the others both).
bool channelShown(int channelMode, int channel);

} // namespace kv

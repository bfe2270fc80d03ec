// Harmonic distortion of both channels from the spectra: the selection of the fundamental with the
// crosshair, the harmonics' true RMS values and the total harmonic distortion in a movable window.
#include "modes/distortion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "analysis/spectrum_analysis.h"
#include "display/crosshair.h"
#include "instrument/configuration.h"
#include "instrument/instrument_tables.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "modes/number_field.h"
#include "modes/positions.h"
#include "platform/graph.h"
#include "platform/mouse.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"
#include "screen/screen_layout.h"
#include "ui/dialogs.h"

namespace kv {

DistortionState distortionState;

namespace {

constexpr int kFirstBin = 1, kLastBin = 500; // the bins the spectrum arrays hold
constexpr int kFullScaleCount = 4095;        // a linear spectrum value of a sine of full-scale amplitude
constexpr double kMaxThdDb = 60;
constexpr int kPromptWidth = 56, kResultRows = 16, kResultWidth = 42;
constexpr int kFirstMoveStep = 10;
// The mouse's whole screen as the start-up sets it: the cursor's corner stays 10 pixels inside the edges.
constexpr int kMouseRightLimit = 629, kMouseBottomMargin = 10;
constexpr int kAllReadouts = 79;
constexpr std::string_view kPrompt = "Select fundamental frequency (use : -> or <-  and Enter)";

bool plain(uint8_t key) { return !inputState.extended && inputState.key == key; }

bool crosshairScanCode(uint8_t key)
{
    switch (key) {
    case kCrosshairHome:
    case kCrosshairUp:
    case kCrosshairPgUp:
    case kCrosshairLeft:
    case kCrosshairRight:
    case kCrosshairEnd:
    case kCrosshairDown:
    case kCrosshairPgDn:
    case kSetReferenceS: return true; // Del sets the reference
    default: return false;
    }
}

// The peak amplitude in volts of one count of a channel's linear spectrum.
double voltsPerCount(int channel)
{
    const DeviceRecord& r = recordOf(DeviceKind::Spectrum);
    const double fullScale = rangeValueOf(rangeKindOf(channel, r.ch2InputMode), r.range[channel]);
    return fullScale / kFullScaleCount;
}

// True RMS in the channel's units of a sine of peak amplitude volts. UNITS/VOLT scales it; the channel's
// UNITS/OFFSET is a constant and has no part in any harmonic.
double trueRms(int channel, double volts)
{
    const double unitsPerVolt = recordOf(DeviceKind::Spectrum).unitsPerVolt[channel];
    return volts * 0.5 * std::numbers::sqrt2 * std::abs(unitsPerVolt);
}

// The crosshair selection of the fundamental; false when the user cancelled with Esc.
bool selectFundamental(DeviceRecord& r)
{
    const int maxY = pc::getMaxY();
    Window prompt;
    openMessageWindow(prompt, WindowPosition{30, int16_t(maxY - 7 * kLineHeight - 12)}, 3, kPromptWidth);
    writeField(prompt, 2, kJustifyLeft, kPrompt);

    // The mouse moves the crosshair within the trace area; the cursor's cross points at it, as everywhere.
    const int u = mouseUnitsPerPixel();
    const int top = screenLayout.top, height = screenLayout.height;
    MouseSample last{0, int16_t(r.crosshairColumn + kGraticuleLeft - kMouseHotSpot), int16_t(r.crosshairRow + top - kMouseHotSpot)};
    pc::mouseHorizontalRange((kGraticuleLeft - kMouseHotSpot) * u, (kGraticuleRight - kMouseHotSpot) * u);
    pc::mouseVerticalRange((top - kMouseHotSpot) * u, (top + height - kMouseHotSpot) * u);
    setMousePosition(last);
    mouseState.current.x = last.x;
    mouseState.current.y = last.y;

    bool cancelled = false;
    for (;;) {
        pollKeyOrButton();
        const MouseSample& m = mouseState.current;
        if (mouseState.present && (m.x != last.x || m.y != last.y)) {
            toggleCrosshair();
            r.crosshairColumn = int16_t(std::clamp(m.x + kMouseHotSpot - kGraticuleLeft, 0, kGraticuleColumns));
            r.crosshairRow = int16_t(std::clamp(m.y + kMouseHotSpot - top, 0, height));
            toggleCrosshair();
            refreshReadouts(kAllReadouts);
            inputState.key = kNoKey;
            last = m;
        }
        if (plain('+') || plain('-')) stepSizeKey(inputState.key);
        else if (plain(kKeyEsc)) cancelled = true;
        else if (inputState.extended && crosshairScanCode(inputState.key)) crosshairKey(inputState.key);
        if (plain(kKeyEnter) || plain(kKeyEsc)) break;
    }

    pc::mouseHorizontalRange(0, kMouseRightLimit * u);
    pc::mouseVerticalRange(0, (maxY - kMouseBottomMargin) * u);
    discardInput();
    closeWindow(prompt);
    return !cancelled;
}

void showResult(Window& w, int f, const std::array<ChannelDistortion, 2>& result, double binHz)
{
    writeField(w, 2, kJustifyLeft, " Fundamental frequency     :" + numberField(f * binHz, 8, 3) + " Hz");
    writeField(w, 3, kJustifyLeft, " HARMONIC   True RMS CH1 True RMS CH2");
    for (int k = 1; k <= kHarmonics; ++k) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d", k);
        writeField(w, k + 3, kJustifyLeft,
                   std::string(number) + " *      " + numberField(result[0].rms[size_t(k)], 8, 3) + " volt" +
                       numberField(result[1].rms[size_t(k)], 8, 3) + " volt");
    }
    for (int c = 0; c < 2; ++c) {
        // Without a fundamental there is nothing to relate the harmonics to.
        const std::string thd = result[size_t(c)].fundamentalFound ? numberField(result[size_t(c)].thdDb, 8, 3) : "   -----";
        writeField(w, 14 + c, kJustifyLeft, " Total harmonic distortion CH" + std::to_string(c + 1) + ":" + thd + " dB");
    }
    writeField(w, 16, kJustifyLeft, " Press ENTER key to continue");
}

// The result window's loop: 4, 6, 8, 2 move it by the step, "+" and "-" change the step, Enter, Esc or
// Space end it.
void moveResultWindow(Window& w)
{
    int step = kFirstMoveStep;
    for (;;) {
        pollKeyOrMouseMove();
        if (plain(kKeyEnter) || plain(kKeyEsc) || plain(kKeySpace)) break;
        if (plain('4')) moveWindow(w, distortionState.resultAt, step, kMoveLeft);
        else if (plain('6')) moveWindow(w, distortionState.resultAt, step, kMoveRight);
        else if (plain('8')) moveWindow(w, distortionState.resultAt, step, kMoveUp);
        else if (plain('2')) moveWindow(w, distortionState.resultAt, step, kMoveDown);
        else if (plain('+')) step = step == 1 ? 5 : 10;
        else if (plain('-')) step = step == 10 ? 5 : 1;
    }
}

} // namespace

void resetDistortion() { distortionState = DistortionState{}; }

double harmonicAmplitude(int channel, int centre, int halfWidth)
{
    // A harmonic beyond the spectrum is not in it; one near an end is searched in the part that is.
    if (centre < kFirstBin || centre > kLastBin) return 0;
    const int lo = std::max(centre - halfWidth, kFirstBin), hi = std::min(centre + halfWidth, kLastBin);
    const SpectrumArray& s = linearSpectrum(channel);
    int m = 0;
    for (int i = lo; i <= hi; ++i) m = std::max<int>(m, s[size_t(i)]);
    return m * voltsPerCount(channel);
}

std::array<ChannelDistortion, 2> analyseDistortion(int f)
{
    std::array<ChannelDistortion, 2> result{};
    const int w = std::max(f / 2 - 2, 1);
    for (int c = 1; c <= 2; ++c) {
        ChannelDistortion& d = result[size_t(c - 1)];
        // Bin 0 is the removed DC component: no fundamental can stand there.
        if (f >= kFirstBin)
            for (int k = 1; k <= kHarmonics; ++k) d.rms[size_t(k)] = trueRms(c, harmonicAmplitude(c, k * f, w));
        const double F = d.rms[1];
        d.fundamentalFound = F > 0;
        if (!d.fundamentalFound) continue;
        double S = 0;
        for (int k = 2; k <= kHarmonics; ++k) S += d.rms[size_t(k)] * d.rms[size_t(k)];
        // Harmonics that all read 0 lie below half a count of the spectrum: that is the most the THD can be.
        const double harmonics = S > 0 ? std::sqrt(S) : trueRms(c, 0.5 * voltsPerCount(c));
        d.thdDb = std::min(20 * std::log10(harmonics / F), kMaxThdDb);
    }
    return result;
}

void distortion()
{
    if (DeviceKind(shared.currentDevice) != DeviceKind::Spectrum) return;
    DeviceRecord& r = recordOf(DeviceKind::Spectrum);
    if (!selectFundamental(r)) return;

    // Sixteen lines spaced as far as the screen allows.
    WindowStyle style = kMessageWindowStyle;
    style.rowSpacing = areaHeight(kResultRows, 1) + 6 <= pc::getMaxY() + 1 ? 1 : 0;
    Window w;
    layoutWindow(w, distortionState.resultAt.x, distortionState.resultAt.y, kResultRows, 1, kResultWidth, style);
    openWindow(w);
    drawWindow(w);

    const int m = std::max<int>(r.magnification, 1);
    const int f = int(std::lround(double(r.crosshairColumn) / m)) + spectrumViewStart(r);
    showResult(w, f, analyseDistortion(f), spectrumBinHz(r));
    moveResultWindow(w);
    discardInput();
    closeWindow(w);
}

} // namespace kv

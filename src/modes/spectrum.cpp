// The spectrum analyser: analysis runs, the spectra for the display, and the spectrum's option commands.
#include "modes/spectrum.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/spectrum_analysis.h"
#include "model/device_record.h"
#include "ui/panel_labels.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "display/axis_labels.h"
#include "display/display_refresh.h"
#include "instrument/acquisition.h"
#include "platform/graph.h"
#include "ui/dialogs.h"
#include "screen/input.h"
#include "ui/popup.h"
#include "ui/window.h"

namespace kv {

SpectrumCommandState spectrumCommands;

namespace {

constexpr int kStatusWidth = 36;         // characters of the status box
constexpr std::string_view kCalculating = "CALCULATING SPECTRUM ";

constexpr std::array<std::string_view, 5> kWindowLabels = {"RECTANGLE", "HANNING", "HAMMING", "BLACKMAN",
                                                           "BARTLETT"};
constexpr std::array<std::string_view, 8> kAverageLabels = {"  1", "  2", "  5", " 10", " 20", " 50", "100", "200"};
constexpr std::array<std::string_view, 2> kHoldPointLabels = {"HOLD t=0", "HOLD crosshair"};

bool plainEscape() { return inputState.key == kKeyEsc && !inputState.extended; }

// The channels a pass analyses, in order: none for X-Y PLOT or a mode outside the table.
std::vector<int> channelsOf(int16_t channelMode)
{
    switch (channelMode) {
    case 1:
    case 5: return {1};
    case 2: return {2};
    case 3:
    case 4:
    case 7: return {1, 2};
    default: return {};
    }
}

int averageCountOf(int16_t averagesIndex) { return kAverageCounts[size_t(std::clamp<int>(averagesIndex, 1, 8) - 1)]; }

std::string passText(int source, int pass, int count)
{
    if (source == kSpectrumFromHold) return std::string(kCalculating) + " FROM HOLD ";
    if (count == 1) return std::string(kCalculating);
    std::string p = std::to_string(pass);
    if (p.size() < 4) p.insert(0, 4 - p.size(), ' ');
    return std::string(kCalculating) + p;
}

// The poll between the stages of a transform and after a pass: Esc (or the right button) freezes the
// device and ends the run; any other key is dropped.
bool escapeAsked(DeviceRecord& r)
{
    if (!plainEscape()) pollKeyOrMouseMove();
    const bool stop = plainEscape();
    if (stop) r.frozen = 1;
    discardInput();
    return stop;
}

void refreshAxisLabels()
{
    drawHorizontalLabels();
    updateLabels();
}

} // namespace

void resetSpectrumCommands() { spectrumCommands = SpectrumCommandState{}; }

void runSpectrum(int source)
{
    DeviceRecord& r = recordOf(DeviceKind::Spectrum);
    const bool fromHold = source == kSpectrumFromHold;
    if (!fromHold) {
        r.spectrumFromHold = 0;
        refreshAxisLabels();
    }
    const int start = fromHold ? holdStartSample(spectrumCommands.holdPoint, recordOf(DeviceKind::Hold).viewPosition,
                                                 recordOf(DeviceKind::Hold).crosshairColumn)
                               : 0;
    const int count = fromHold ? 1 : averageCountOf(r.averagesIndex);

    // The status box takes the mouse cursor away and gives it back when it closes.
    Window box;
    const int maxY = pc::getMaxY();
    openMessageWindow(box, WindowPosition{int16_t((maxY - 28) / 2), int16_t(maxY - 7 * kLineHeight - 20)}, 3,
                      kStatusWidth);
    writeField(box, 3, kJustifyLeft, " (Esc: Exit)");

    // A measured pass reads into records of its own; they start at the zero level.
    std::unique_ptr<SampleRecord> measured[2];
    if (!fromHold)
        for (auto& m : measured) {
            m = std::make_unique<SampleRecord>();
            m->samples.fill(kSampleCentre);
        }
    auto accumulators = std::make_unique<std::array<SpectrumAccumulator, 2>>();
    const auto stopRequested = [&r] { return escapeAsked(r); };

    for (bool stop = false; !stop;) {
        for (int c = 0; c < 2; ++c)
            if (!r.spectrumMaxMode[c + 1]) (*accumulators)[size_t(c)].fill(0);
        for (int pass = 1; !stop && pass <= count;) {
            // A key that ends the acquisition early leaves no record: the pass is not counted.
            bool fresh = true;
            if (!fromHold) {
                writeField(box, 2, kJustifyLeft, "MEASURING");
                fresh = acquireSpectrumRecord(*measured[0], *measured[1]);
            }
            if (fresh) {
                writeField(box, 2, kJustifyLeft, passText(source, pass, count));
                for (int channel : channelsOf(r.channelMode)) {
                    const SampleRecord& record = fromHold ? holdSamples(channel) : *measured[channel - 1];
                    const auto sample = [&record, start](int i) { return record[start + i]; };
                    if (!analyseChannel(sample, r.fftWindow, pass, r.spectrumMaxMode[channel] != 0,
                                        (*accumulators)[size_t(channel - 1)], linearSpectrum(channel),
                                        decibelSpectrum(channel), stopRequested)) {
                        // Esc inside a transform: the arrays keep the last completed pass.
                        stop = true;
                        break;
                    }
                }
                if (stop) break;
                refreshDeviceDisplay();
                ++pass;
            }
            stop = escapeAsked(r);
        }
        if (r.frozen) stop = true;
    }
    closeWindow(box);
    // The box lies over the foot of the graticule; closing it put back what was there when it opened, so
    // the spectrum's lowest rows are drawn again.
    refreshDeviceDisplay();
}

void fftOptions()
{
    DeviceRecord& r = recordOf(DeviceKind::Spectrum);
    const auto items = [&r] {
        return std::vector<std::string>{"WINDOW TYPE", "NUMBER OF AVERAGE",
                                        r.spectrumMaxMode[1] ? "CH1 MAX MODE " : "CH1 NORMAL MODE",
                                        r.spectrumMaxMode[2] ? "CH2 MAX MODE" : "CH2 NORMAL MODE"};
    };
    std::vector<std::string> texts = items();
    const auto views = [&texts] { return std::vector<std::string_view>(texts.begin(), texts.end()); };
    WindowPosition& slot = popupPosition(popupSlot::kFftOptions);
    Window w;
    openMenuWindow(w, slot, spectrumCommands.fftOptionsItem, views(), "FFT OPTIONS", "Esc: Exit");
    for (;;) {
        const PopupChoice c = runMenuWindow(w, slot, spectrumCommands.fftOptionsItem, views());
        if (c.cancelled) break;
        spectrumCommands.fftOptionsItem = c.index;
        switch (c.index) {
        case 1:
            r.fftWindow = int16_t(popupList(popupPosition(popupSlot::kFftWindow), r.fftWindow, kJustifyLeft,
                                            kWindowLabels, "WINDOW", "")
                                      .index);
            break;
        case 2:
            r.averagesIndex = int16_t(popupList(popupPosition(popupSlot::kAverageSpectrum), r.averagesIndex,
                                                kJustifyCentre, kAverageLabels, "AVERAGE SPECTRUM", "")
                                          .index);
            break;
        case 3:
        case 4: {
            const int channel = c.index - 2;
            r.spectrumMaxMode[channel] = r.spectrumMaxMode[channel] ? 0 : 1;
            texts = items();
            writeField(w, c.index, kJustifyLeft, texts[size_t(c.index - 1)]);
            updateStateLabels(r);
            break;
        }
        default: break;
        }
    }
    closeMenuWindow(w);
}

void toggleFrequencyAxis()
{
    DeviceRecord& r = recordOf(DeviceKind::Spectrum);
    r.spectrumLogAxis = r.spectrumLogAxis ? 0 : 1;
    r.magnification = 1;
    refreshDeviceDisplay();
    refreshAxisLabels();
    updateStateLabels(r);
}

void holdToFft()
{
    const PopupChoice c = popupList(popupPosition(popupSlot::kFftHoldPoint), spectrumCommands.holdPoint, kJustifyLeft,
                                    kHoldPointLabels, "FFT-HOLD POINT", "");
    if (c.cancelled) return;
    spectrumCommands.holdPoint = c.index;
    DeviceRecord& r = recordOf(DeviceKind::Spectrum);
    r.shownFileName.assign("");
    r.spectrumFromHold = 1;
    runSpectrum(kSpectrumFromHold);
    const DeviceRecord& hold = recordOf(DeviceKind::Hold);
    for (int c2 = 1; c2 <= 2; ++c2) r.range[c2] = r.lastRange[c2] = hold.lastRange[c2];
    r.holdTimeBase = hold.lastTimeBase;
    r.measuredDate = hold.measuredDate;
    r.measuredTime = hold.measuredTime;
    refreshAxisLabels();
}

} // namespace kv

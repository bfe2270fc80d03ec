// The DEVICE INFO window on the dialog window, with the detection module's texts.
#include "ui/device_info.h"

#include <algorithm>
#include <string>

#include "model/device_record.h"
#include "instrument/detection.h"
#include "ui/dialogs.h"
#include "screen/input.h"
#include "ui/window.h"

namespace kv {

namespace {

constexpr WindowPosition kDeviceInfoAt{30, 30};
constexpr int kConnectedLines = 5;

size_t longest(const DeviceInfoText& info)
{
    size_t n = kDeviceInfoTitle.size();
    for (const std::string& line : info.lines) n = std::max(n, line.size());
    return n;
}

// The window with its title (and a bottom line for the connected instrument), opened and drawn.
void openInfoWindow(Window& w, int rows, size_t width, bool bottomLine)
{
    const int titleRows = areaHeight(1, kDefaultAreaStyle.rowSpacing);
    layoutWindow(w, kDeviceInfoAt.x, kDeviceInfoAt.y + titleRows, rows, 1, int(width), kDefaultWindowStyle);
    addTitleArea(w, 1, kDefaultAreaStyle);
    if (bottomLine) addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    drawWindow(w);
    writeTitle(w, 1, kJustifyCentre, kDeviceInfoTitle);
}

} // namespace

void showDeviceInfo()
{
    DeviceInfoText info = beginDeviceInfo();
    Window w;
    if (!info.connected) {
        openInfoWindow(w, int(info.lines.size()), longest(info), false);
        for (size_t i = 0; i < info.lines.size(); ++i) writeField(w, int(i) + 1, kJustifyLeft, info.lines[i]);
        waitKey();
        closeWindow(w);
        return;
    }
    // The window is as wide as the calibration line, the longest it will show.
    const size_t width = std::max({kCalibrateLabel.size() + info.dateText.size(), kDeviceInfoWait.size(),
                                   kDeviceInfoDone.size(), kDeviceInfoTitle.size()});
    openInfoWindow(w, kConnectedLines, width, true);
    writeFooter(w, 1, kJustifyLeft, kDeviceInfoWait);
    fillDeviceInfo(info, recordTemplate().versionText.text());
    for (size_t i = 0; i < info.lines.size(); ++i) writeField(w, int(i) + 1, kJustifyLeft, info.lines[i]);
    loadCalibration();
    writeFooter(w, 1, kJustifyLeft, kDeviceInfoDone);
    waitKey();
    closeWindow(w);
}

} // namespace kv

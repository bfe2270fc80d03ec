// The plotter-language interpreter: command reading, normalisation, scaling and the pen's strokes.
#include "docview/plotter_language.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graph.h"
#include "ui/dos_reader.h"

namespace kv {

PlotterState plotter;

namespace {

constexpr int kMaxSweepDegrees = 360; // an arc of more than a full turn draws the same circle again

bool lineEnd(int c) { return c == '\n' || c == '\r'; }
bool blank(char c) { return c == ' ' || c == '\t'; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Positions are 16-bit screen units; a document's numbers may lie far outside them.
int16_t toInt16(double v)
{
    if (!(v > -32768.0)) return -32768; // also NaN, which no parameter gives but a product might
    if (v >= 32767.0) return 32767;
    return int16_t(std::lround(v));
}
int16_t addInt16(int16_t a, int16_t b) { return toInt16(double(a) + double(b)); }

// An integer parameter (angles, chord angles, directions): rounded and kept within plain bounds.
int toInt(double v, int lowest, int highest)
{
    if (!(v > lowest)) return lowest;
    if (v >= highest) return highest;
    return int(std::lround(v));
}

// A parameter's number: a sign, digits and a fraction, as far as the text is numeric (else 0). Only its
// first ten characters count, so no parameter reaches 1e10.
double parameterNumber(std::string_view text)
{
    if (text.size() > kLongestParameter) text = text.substr(0, kLongestParameter);
    size_t i = 0;
    double sign = 1.0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1.0 : 1.0;
    double value = 0.0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10.0 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double place = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, place /= 10.0) value += (text[i] - '0') * place;
    }
    return sign * value;
}

// Scale factors and origin offsets from the scaling points, the user window and the zoomed page. Only a user
// window around the origin is placed by P1; any other starts at the zoomed page's lower left corner.
void computeScaling()
{
    PlotterState& p = plotter;
    const double w = double(p.zoomedWidth) / kPageWidth, h = double(p.zoomedHeight) / kPageHeight;
    const double spanX = double(p.p2x) - p.p1x, spanY = double(p.p2y) - p.p1y;
    const double userX = double(p.xmax) - p.xmin, userY = double(p.ymax) - p.ymin;
    p.sx = w * spanX / userX;
    p.sy = h * spanY / userY;
    p.ox = int32_t(p.xmin) * p.xmax < 0 ? (p.p1x + std::trunc(-double(p.xmin) * spanX / userX)) * w : 0.0;
    p.oy = int32_t(p.ymin) * p.ymax < 0 ? (p.p1y + std::trunc(-double(p.ymin) * spanY / userY)) * h : 0.0;
}

// Clips the stroke from a to b to the window's interior (Liang and Barsky): false when nothing of it shows.
bool clipStroke(double& x1, double& y1, double& x2, double& y2)
{
    const double right = plotter.area.width - 1, top = plotter.area.height - 1;
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double edges[4][2] = {{-dx, x1}, {dx, right - x1}, {-dy, y1}, {dy, top - y1}};
    for (const auto& [pEdge, q] : edges) {
        if (pEdge == 0.0) {
            if (q < 0.0) return false;
            continue;
        }
        const double t = q / pEdge;
        if (pEdge < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double sx1 = x1 + t0 * dx, sy1 = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = sx1;
    y1 = sy1;
    return true;
}

// Every move and draw of the pen ends here: the pen's position, panned, becomes the last point; a lowered
// pen draws the stroke from the previous last point, as far as it lies in the window.
void lineTo()
{
    PlotterState& p = plotter;
    const int32_t x = int32_t(p.penX) - p.area.panX, y = int32_t(p.penY) - p.area.panY;
    if (p.penDown && !p.suppressed) {
        double x1 = p.lastX, y1 = p.lastY, x2 = x, y2 = y;
        if (clipStroke(x1, y1, x2, y2)) {
            const int bottom = p.area.height - 1; // viewport row of y = 0
            pc::line(int(std::lround(x1)), bottom - int(std::lround(y1)), int(std::lround(x2)), bottom - int(std::lround(y2)));
        }
    }
    p.lastX = x;
    p.lastY = y;
}

// A pair of user coordinates as a position (absolute) or as a step from the pen (relative).
void moveBy(double x, double y, bool absolute)
{
    PlotterState& p = plotter;
    if (absolute) {
        p.penX = toInt16(p.ox + p.sx * x);
        p.penY = toInt16(p.oy + p.sy * y);
    } else {
        p.penX = addInt16(p.penX, toInt16(p.sx * x));
        p.penY = addInt16(p.penY, toInt16(p.sy * y));
    }
    lineTo();
}

void pairs(const std::vector<double>& v)
{
    for (size_t i = 0; i + 1 < v.size(); i += 2) moveBy(v[i], v[i + 1], plotter.absolute);
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A point of a circle or arc at an angle, in screen units.
void penOnCircle(int16_t cx, int16_t cy, double radius, double degrees)
{
    PlotterState& p = plotter;
    p.penX = addInt16(cx, toInt16(radius * std::cos(radians(degrees)) * p.sx));
    p.penY = addInt16(cy, toInt16(radius * std::sin(radians(degrees)) * p.sy));
}

// A chord angle of 0 or less would never get round the circle: it becomes 1 degree.
int chordAngle(const std::vector<double>& v, size_t index)
{
    return index < v.size() ? toInt(v[index], 1, kMaxSweepDegrees) : 1;
}

void circle(const std::vector<double>& v)
{
    PlotterState& p = plotter;
    if (v.empty()) return;
    const double radius = v[0];
    const int chord = chordAngle(v, 1);
    const int16_t cx = p.penX, cy = p.penY;
    p.penDown = false;
    penOnCircle(cx, cy, radius, 0);
    lineTo();
    p.penDown = true;
    for (int angle = chord; angle < 360; angle += chord) {
        penOnCircle(cx, cy, radius, angle);
        lineTo();
    }
    penOnCircle(cx, cy, radius, 0);
    lineTo();
    p.penDown = false;
    p.penX = cx;
    p.penY = cy;
    lineTo();
}

// AA and AR: the arc from the pen round the centre, counter-clockwise for a positive sweep, clockwise for a
// negative one, drawn or moved along by the pen's state.
void arc(const std::vector<double>& v, bool absolute)
{
    PlotterState& p = plotter;
    if (v.size() < 2) return;
    int16_t cx = 0, cy = 0;
    if (absolute) {
        cx = toInt16(p.ox + p.sx * v[0]);
        cy = toInt16(p.oy + p.sy * v[1]);
    } else {
        cx = addInt16(p.penX, toInt16(p.sx * v[0]));
        cy = addInt16(p.penY, toInt16(p.sy * v[1]));
    }
    const int sweep = v.size() > 2 ? toInt(v[2], -kMaxSweepDegrees, kMaxSweepDegrees) : 0;
    const int chord = chordAngle(v, 3);
    // The radius and the start angle in user units, so that the arc starts where the pen is.
    const double sx = p.sx, sy = p.sy;
    const double du = sx != 0.0 ? (double(p.penX) - cx) / sx : 0.0;
    const double dv = sy != 0.0 ? (double(p.penY) - cy) / sy : 0.0;
    const double radius = std::hypot(du, dv);
    double start = du == 0.0 && dv == 0.0 ? 0.0 : std::round(std::atan2(dv, du) * 180.0 / std::numbers::pi);
    if (start < 0.0) start += 360.0;
    const int direction = sweep < 0 ? -1 : 1;
    for (int turned = chord; turned < std::abs(sweep); turned += chord) {
        penOnCircle(cx, cy, radius, start + direction * turned);
        lineTo();
    }
    penOnCircle(cx, cy, radius, start + sweep);
    lineTo();
}

void inputP1P2(const std::vector<double>& v)
{
    PlotterState& p = plotter;
    if (v.empty()) {
        p.p1x = kDefaultP1x, p.p1y = kDefaultP1y, p.p2x = kDefaultP2x, p.p2y = kDefaultP2y;
        return;
    }
    int16_t* fields[] = {&p.p1x, &p.p1y, &p.p2x, &p.p2y};
    for (size_t i = 0; i < 4 && i < v.size(); ++i) *fields[i] = toInt16(v[i]);
}

// SC: the user window. Equal bounds would divide by zero: such a window is not taken.
void scale(const std::vector<double>& v)
{
    PlotterState& p = plotter;
    int16_t bounds[4] = {0, kPageWidth, 0, kPageHeight};
    if (!v.empty()) {
        bounds[0] = p.xmin, bounds[1] = p.xmax, bounds[2] = p.ymin, bounds[3] = p.ymax;
        for (size_t i = 0; i < 4 && i < v.size(); ++i) bounds[i] = toInt16(v[i]);
    }
    if (bounds[0] == bounds[1] || bounds[2] == bounds[3]) return;
    p.xmin = bounds[0], p.xmax = bounds[1], p.ymin = bounds[2], p.ymax = bounds[3];
    computeScaling();
}

void direction(const std::vector<double>& v)
{
    if (v.size() < 2) return;
    const int run = toInt(v[0], -1, 1), rise = toInt(v[1], -1, 1);
    if (run == 1 && rise == 0) plotter.labelDirection = 1;
    else if (run == 0 && rise == 1) plotter.labelDirection = 2;
    else if (run == -1 && rise == 0) plotter.labelDirection = 3;
    else if (run == 0 && rise == -1) plotter.labelDirection = 4;
}

void execute(std::string_view command)
{
    if (command.size() < 2) return;
    PlotterState& p = plotter;
    const std::string_view code = command.substr(0, 2);
    if (code == "LB") return; // labels are not drawn
    const std::vector<double> v = plotterParameters(command);
    if (code == "PA") {
        p.absolute = true;
        pairs(v);
    } else if (code == "PR") {
        p.absolute = false;
        pairs(v);
    } else if (code == "PU") {
        p.penDown = false;
        pairs(v);
    } else if (code == "PD") {
        p.penDown = true;
        pairs(v);
    } else if (code == "CI") {
        circle(v);
    } else if (code == "AA" || code == "AR") {
        arc(v, code == "AA");
    } else if (code == "IP") {
        inputP1P2(v);
    } else if (code == "SC") {
        scale(v);
    } else if (code == "DR") {
        direction(v);
    } else if (code == "SI" || code == "SR") {
        if (!v.empty()) p.charWidth = v[0];
        if (v.size() > 1) p.charHeight = v[1];
    } else if (code == "SL") {
        if (!v.empty()) p.slant = v[0];
    } else if (code == "RO") {
        p.suppressed = !v.empty() && v[0] == 90.0;
    }
    // SP selects a pen: every stroke is drawn in the viewer's colour. Everything else is ignored.
}

} // namespace

bool readPlotterCommand(DosReader& in, std::string& command)
{
    command.clear();
    int c = 0;
    do {
        c = in.readByte();
        if (c < 0) return false;
    } while (lineEnd(c) || blank(char(c)) || c == ';');
    command.push_back(char(c));
    c = in.readByte();
    if (c < 0 || lineEnd(c)) return true;
    command.push_back(char(c));
    if (c == ';') return true;
    const bool label = upper(command[0]) == 'L' && upper(command[1]) == 'B';
    int firstDropped = -1; // the first character past the limit, -1 while none was
    while (in.bytesRead() < kLongestDocument) { // a label without its terminator ends there too
        c = in.readByte();
        if (c < 0) break;
        const bool ends = label ? c == kLabelTerminator : c == ';';
        if (!label && lineEnd(c)) break;
        if (command.size() < kLongestCommand) command.push_back(char(c));
        else if (firstDropped < 0 && !ends) firstDropped = c;
        if (ends) break;
    }
    if (firstDropped < 0) return true;
    ++plotter.commandsCut;
    // A number the limit fell into goes whole: a part of it would be another number.
    const bool inNumber = (firstDropped >= '0' && firstDropped <= '9') || firstDropped == '.';
    if (!label && inNumber) command.resize(std::max<size_t>(2, command.find_last_not_of("0123456789.+-") + 1));
    return true;
}

NormalisedCommand normalisePlotterCommand(std::string_view raw)
{
    size_t from = 0;
    while (from < raw.size() && (blank(raw[from]) || raw[from] == ';')) ++from;
    std::string s(raw.substr(from));
    if (s.size() < 2) return {s, ""};
    s[0] = upper(s[0]);
    s[1] = upper(s[1]);
    if (const size_t semicolon = s.find(';'); semicolon != std::string::npos) s.erase(semicolon, 1);
    if (s.starts_with("LB")) return {s, ""};

    // Parameters: blanks after the mnemonic go, any other run of blanks becomes one comma, commas single.
    size_t i = 2;
    while (i < s.size() && blank(s[i])) ++i;
    std::string params;
    for (; i < s.size(); ++i) {
        const char c = blank(s[i]) ? ',' : s[i];
        if (c == ',' && (params.empty() || params.back() == ',')) continue;
        params.push_back(c);
    }
    NormalisedCommand out;
    for (size_t k = 0; k < params.size(); ++k) {
        if (letter(params[k])) {
            out.remainder = params.substr(k);
            params.resize(k);
            break;
        }
    }
    if (params.empty() || params.back() != ',') params.push_back(',');
    out.command = s.substr(0, 2) + params;
    return out;
}

std::vector<double> plotterParameters(std::string_view normalised)
{
    std::vector<double> values;
    if (normalised.size() <= 2) return values;
    std::string_view rest = normalised.substr(2);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view text = rest.substr(0, comma);
        if (!text.empty()) values.push_back(parameterNumber(text));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return values;
}

void beginPlot(const PlotArea& area)
{
    PlotterState& p = plotter;
    p = PlotterState{};
    p.area = area;
    p.zoomedWidth = int32_t(std::lround(area.width * area.zoomX));
    p.zoomedHeight = int32_t(std::lround(area.height * area.zoomY));
    runPlotterCommand("IP,");
    runPlotterCommand("SC,");
    runPlotterCommand("SP1,");
    p.penX = p.penY = 0;
    p.penDown = false;
    p.absolute = false;
    p.lastX = -int32_t(area.panX);
    p.lastY = -int32_t(area.panY);
}

void runPlotterCommand(std::string_view command)
{
    NormalisedCommand n = normalisePlotterCommand(command);
    for (;;) {
        execute(n.command);
        if (n.remainder.empty()) break;
        n = normalisePlotterCommand(n.remainder);
    }
}

void plotDocument(DosReader& in)
{
    std::string command;
    while (in.bytesRead() < kLongestDocument && readPlotterCommand(in, command))
        if (command.size() >= 2) runPlotterCommand(command);
}

} // namespace kv

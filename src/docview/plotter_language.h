// The plotter-language interpreter of the document viewer: reads a document's commands, scales its
// coordinates to the viewer's window at the current zoom and pan, and draws its pen strokes there.
//
// The drawing subset is understood (pen moves in absolute and relative coordinates, circles, arcs, the
// scaling points and the user window); character sizes, slant, direction and rotation are kept, labels are
// skipped, every other command is read and ignored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/real48.h"

namespace kv {

class DosReader;

// The page in plotter units and the default scaling points and user window.
inline constexpr int16_t kPageWidth = 11040, kPageHeight = 7721;
inline constexpr int16_t kDefaultP1x = 603, kDefaultP1y = 521, kDefaultP2x = 10603, kDefaultP2y = 7721;
// A command holds at most this many characters; the rest of a longer one is read and dropped.
inline constexpr size_t kLongestCommand = 255;
// A parameter is the text between two commas, of which this many characters count.
inline constexpr size_t kLongestParameter = 10;
// The part of a document that is drawn: a redraw follows every zoom and pan key, and a document past this
// size would keep the user waiting for each.
inline constexpr uint32_t kLongestDocument = 4u << 20;
// The character that ends a label's text.
inline constexpr char kLabelTerminator = 3;

// Where the document is drawn: the window's interior in screen pixels, the zoom and the pan of this drawing.
struct PlotArea {
    int16_t left = 0, top = 0;       // screen pixel of the interior's top-left corner
    int16_t width = 0, height = 0;   // interior size in pixels
    double zoomX = 1.0, zoomY = 1.0; // the page is drawn this many window widths and heights
    int16_t panX = 0, panY = 0;      // pixels the drawing is shifted left and down
};

// The interpreter's state while a document is drawn. Pen positions are screen units of the zoomed page
// (y upwards from the interior's bottom edge) before panning.
struct PlotterState {
    PlotArea area;                   // the window, zoom and pan of this drawing
    int32_t zoomedWidth = 0;         // interior width times the x zoom, rounded
    int32_t zoomedHeight = 0;        // interior height times the y zoom, rounded
    int16_t p1x = kDefaultP1x, p1y = kDefaultP1y; // scaling point P1 (plotter units)
    int16_t p2x = kDefaultP2x, p2y = kDefaultP2y; // scaling point P2
    int16_t xmin = 0, xmax = kPageWidth;          // user window
    int16_t ymin = 0, ymax = kPageHeight;
    Real48 sx, sy;                   // screen units per user unit
    Real48 ox, oy;                   // screen position of the user origin
    int16_t penX = 0, penY = 0;      // current pen position
    bool penDown = false;            // a move draws
    bool absolute = false;           // pair parameters are positions, not steps
    int32_t lastX = 0, lastY = 0;    // the last point, after panning: where the next stroke starts
    Real48 charWidth, charHeight;    // SI/SR character size (kept, labels are not drawn)
    Real48 slant;                    // SL (kept)
    int16_t labelDirection = 1;      // DR: 1 right, 2 up, 3 left, 4 down (kept)
    bool suppressed = false;         // RO 90: nothing is drawn
    int32_t commandsCut = 0;         // commands read longer than kLongestCommand, cut at a parameter's end
};
extern PlotterState plotter;

// A command split by normalisation: the command to execute (mnemonic, then parameters each followed by a
// comma) and what followed it packed on without a ";" (empty when nothing did).
struct NormalisedCommand {
    std::string command;
    std::string remainder;
};

// Reads the next command of a document: empty lines, blanks and ";" before it are skipped; a label runs to
// its terminator (character 3), any other command to its ";" or the end of its line. False at the end of
// the document. At most kLongestCommand characters are kept: a longer command (counted in
// plotter.commandsCut) ends with its last whole parameter, so that no number is drawn to a part of itself.
bool readPlotterCommand(DosReader& in, std::string& command);
// Normalises a command as read: blanks and the terminator out, parameters separated by single commas,
// and commands packed together without ";" split off into the remainder.
NormalisedCommand normalisePlotterCommand(std::string_view command);
// The numbers of a normalised command's parameters; a text converts as far as it is numeric.
std::vector<double> plotterParameters(std::string_view normalised);

// Called by the viewer before a document is drawn: the interpreter's defaults for the area (scaling points,
// user window, pen up at (0, 0) in relative mode, no suppression).
void beginPlot(const PlotArea& area);
// Normalises and executes one command as read, then whatever was packed on after it.
void runPlotterCommand(std::string_view command);
// Draws the commands of the open document (its first kLongestDocument bytes) into the current viewport,
// which the caller has set to the window's interior with clipping.
void plotDocument(DosReader& in);

} // namespace kv

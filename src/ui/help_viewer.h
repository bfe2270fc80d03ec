// The help viewer: the pages of one help topic from the program directory's help files, in a window.
#pragma once
#include <cstdint>
#include <string_view>

namespace kv {

// The help files in the program directory: the index of topics and their page positions, and the text.
inline constexpr std::string_view kHelpIndexFile = "KV520ENG.INF";
inline constexpr std::string_view kHelpTextFile = "KV520ENG.HLP";
inline constexpr int kHelpMaxPages = 40;     // page entries an index line can give
inline constexpr int kHelpLines = 17;        // text lines of a page
inline constexpr int kHelpLineWidth = 60;    // characters shown of a title or text line

// Called by F1 in the dispatch, the entries, the popups and the browsers with a topic key such as
// "{ZOOM}," (braces and comma included, compared exactly). Shows the topic's pages one at a time until
// Enter, Space or Esc; the screen under the window is the same afterwards and pending input is dropped.
// A missing help file or a topic the index does not list is reported in a message box.
void showHelp(std::string_view topic);

} // namespace kv

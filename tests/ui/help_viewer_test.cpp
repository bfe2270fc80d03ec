// The help viewer: the index lines, the pages and their footers, the paging keys, the screen it leaves,
// the messages for missing files and topics, and the help files that come with the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "ui/help_viewer.h"
#include "ui/window.h"

namespace {

using kvtest::DialogScreen;

constexpr uint8_t kEsc = 27;
struct Key {
    uint8_t code;
    bool extended = false;
};
const std::string kFooterOnly = "          (Esc=exit)", kFooterFirst = "     PgDn (Esc=exit)";
const std::string kFooterMiddle = "PgUp/PgDn (Esc=exit)", kFooterLast = "     PgUp (Esc=exit)";

// A page: title line, text lines, form-feed line.
std::string page(const std::string& title, const std::vector<std::string>& lines)
{
    std::string p = title + "\r\n";
    for (const std::string& l : lines) p += l + "\r\n";
    return p + "\f end of page\r\n";
}

// Help text with a header and the given pages; positions receives where each page starts.
std::string helpText(const std::vector<std::string>& pages, std::vector<size_t>& positions)
{
    std::string text = "help text\r\n";
    for (const std::string& p : pages) {
        positions.push_back(text.size());
        text += p;
    }
    return text;
}

// The window the viewer opens, laid out the same way, for the places of its fields. Its title area
// reaches above the top of the screen from y = 10, so opening moves it down onto the screen.
struct ViewerLayout {
    ViewerLayout()
    {
        kv::layoutWindow(w, 30, 10, kv::kHelpLines, 1, kv::kHelpLineWidth, kv::kDefaultWindowStyle);
        kv::addTitleArea(w, 1, kv::kDefaultAreaStyle);
        kv::addFooterArea(w, 1, kv::kDefaultAreaStyle);
        down = std::max(0, -int(w.y));
    }
    kv::Window w;
    int down = 0;
};

// Pixels of a grid field's text line in the colour less common there: 0 for a blank field.
int inkInField(const ViewerLayout& layout, int index)
{
    kv::FieldPlace f = kv::fieldPlace(layout.w, index);
    f.y += layout.down;
    std::map<int, int> colours;
    for (int y = f.y - 4; y <= f.y + 3; ++y)
        for (int x = f.x; x < f.x + f.width; ++x) ++colours[pc::getPixel(x, y)];
    int most = 0, all = 0;
    for (const auto& [colour, n] : colours) most = std::max(most, n), all += n;
    return all - most;
}

int count(const std::vector<std::string>& texts, const std::string& text)
{
    return int(std::count(texts.begin(), texts.end(), text));
}

// Three pages of {TRIG_SLOPE},: 17 lines, 5 lines with no title of its own, 1 line.
struct ThreePages {
    explicit ThreePages(DialogScreen& s)
    {
        std::vector<std::string> first;
        for (int i = 1; i <= 17; ++i) first.push_back("first page line " + std::to_string(i));
        std::vector<size_t> at;
        const std::string text = helpText({page("SLOPE", first), page("", {"a", "b", "c", "d", "second page end"}),
                                           page("SLOPE, PAGE 3", {"third page"})},
                                          at);
        s.writeHelpFile("KV520ENG.HLP", text);
        s.writeHelpFile("KV520ENG.INF", "header {TRIG_SLOPE},1,\r\n{ZOOM},9,\r\n{TRIG_SLOPE}," + std::to_string(at[0]) + "," +
                                            std::to_string(at[1]) + "," + std::to_string(at[2]) + ",\r\n\r\n");
    }
};

TEST(HelpViewer, ThreePagesWithTheirFootersAndTheScreenComesBack)
{
    DialogScreen s;
    ThreePages files(s);
    s.paintBusyScreen();
    const std::vector<uint8_t> before = s.planes();
    const ViewerLayout w;
    std::vector<int> inkOfRow6;
    s.then([&] { inkOfRow6.push_back(inkInField(w, 6)); s.extended(kvtest::kPgDn); });
    s.then([&] { inkOfRow6.push_back(inkInField(w, 6)); s.extended(kvtest::kDown); });
    s.then([&] { s.extended(kvtest::kDown); }); // on the last page: stays, no redraw
    s.then([&] { s.extended(kvtest::kUp); });
    s.then([&] { s.key(kEsc); });
    ASSERT_TRUE(s.run([] { kv::showHelp("{TRIG_SLOPE},"); }));
    EXPECT_TRUE(s.drew("first page line 17"));
    EXPECT_TRUE(s.drew("second page end"));
    EXPECT_TRUE(s.drew("third page"));
    EXPECT_EQ(count(s.texts, kFooterFirst), 1);
    EXPECT_EQ(count(s.texts, kFooterMiddle), 2) << "page 2 twice: forward and back";
    EXPECT_EQ(count(s.texts, kFooterLast), 1) << "Down on the last page does not read it again";
    // Page 2 has no title of its own and shows that of page 1, also when paged back to from page 3.
    EXPECT_EQ(count(s.texts, "SLOPE"), 3);
    EXPECT_EQ(count(s.texts, "SLOPE, PAGE 3"), 1);
    // Row 6 holds text on page 1 and is blank on page 2, which has five lines.
    ASSERT_EQ(inkOfRow6.size(), 2u);
    EXPECT_GT(inkOfRow6[0], 0);
    EXPECT_EQ(inkOfRow6[1], 0);
    EXPECT_TRUE(s.planes() == before) << "the screen under the window is back";
}

TEST(HelpViewer, PagingKeysAndLettersWithoutTheExtendedFlag)
{
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int lastPageShown; // the page whose text was drawn last
    };
    const Case cases[] = {
        {"P pages forward, Enter leaves", {{'P'}, {13}}, 2},
        {"Q pages forward twice, Space leaves", {{'Q'}, {'Q'}, {' '}}, 3},
        {"H pages back", {{'P'}, {'P'}, {'H'}, {kEsc}}, 2},
        {"I pages back, not before page 1", {{'P'}, {'I'}, {'I'}, {kEsc}}, 1},
        {"lower-case letters do not page", {{'p'}, {'q'}, {'x'}, {kEsc}}, 1},
        {"PgDn beyond the last page stays there", {{kvtest::kPgDn, true}, {kvtest::kPgDn, true}, {kvtest::kPgDn, true}, {kEsc}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        ThreePages files(s);
        for (const Key& k : c.keys) s.then([&s, k] { k.extended ? s.extended(k.code) : s.key(k.code); });
        ASSERT_TRUE(s.run([] { kv::showHelp("{TRIG_SLOPE},"); }));
        std::string last;
        for (const std::string& t : s.texts)
            if (t == "first page line 1" || t == "second page end" || t == "third page") last = t;
        const char* expected[] = {"", "first page line 1", "second page end", "third page"};
        EXPECT_EQ(last, expected[c.lastPageShown]);
    }
}

TEST(HelpViewer, MouseMovementDownTurnsThePage)
{
    DialogScreen s;
    ThreePages files(s);
    s.then([&] { s.machine.mouse->moveBy(0, 20); });
    s.then([&] { s.key(kEsc); });
    ASSERT_TRUE(s.run([] { kv::showHelp("{TRIG_SLOPE},"); }));
    EXPECT_TRUE(s.drew("second page end"));
    EXPECT_FALSE(s.drew("third page"));
}

TEST(HelpViewer, IndexLines)
{
    // Page texts at known places: each page's body names its position.
    std::vector<size_t> at;
    const std::string text = helpText({page("ONE", {"page at A"}), page("TWO", {"page at B"}), page("THREE", {"page at C"})}, at);
    const std::string a = std::to_string(at[0]), b = std::to_string(at[1]), c = std::to_string(at[2]);
    struct Case {
        const char* what;
        std::string index;        // lines after the header
        std::vector<std::string> keys; // keys typed while the viewer is open
        std::vector<std::string> shown; // the page texts drawn, in order
    };
    const Case cases[] = {
        {"one page: its footer says so", "{ZOOM}," + a + ",\r\n", {}, {"page at A"}},
        {"a number without its comma is not taken", "{ZOOM}," + a + "," + b + "\r\n", {"P"}, {"page at A"}},
        {"an entry 0 stops paging there", "{ZOOM}," + a + ",0," + c + ",\r\n", {"P", "P"}, {"page at A"}},
        {"a bad number leaves its entry empty", "{ZOOM}," + a + ",x7," + c + ",\r\n", {"P"}, {"page at A"}},
        {"blanks before a number are allowed", "{ZOOM},  " + b + ",\r\n", {}, {"page at B"}},
        {"a later line overwrites the entries it gives", "{ZOOM}," + a + "," + b + ",\r\n{ZOOM}," + c + ",\r\n", {"P"},
         {"page at C", "page at B"}},
        {"keys compare exactly, with case", "{zoom}," + a + ",\r\n{ZOOM}," + b + ",\r\n{ZOOM}x," + c + ",\r\n", {}, {"page at B"}},
        {"a line without a comma is no key", "{ZOOM}\r\n{ZOOM}," + c + ",\r\n", {}, {"page at C"}},
        {"the index ends at an empty line", "{ZOOM}," + a + ",\r\n\r\n{ZOOM}," + b + ",\r\n", {}, {"page at A"}},
        {"a topic whose first entry is 0 opens and closes at once", "{ZOOM},0," + b + ",\r\n", {}, {}},
        {"more than 40 numbers: the rest is ignored", "{ZOOM}," + [&] {
             std::string many;
             for (int i = 0; i < 45; ++i) many += a + ",";
             return many;
         }() + "\r\n", {"P"}, {"page at A", "page at A"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DialogScreen s;
        s.writeHelpFile("KV520ENG.HLP", text);
        s.writeHelpFile("KV520ENG.INF", "{ZOOM}," + b + ",\r\n" + k.index);
        for (const std::string& key : k.keys) s.thenKey(uint8_t(key[0]));
        s.thenKey(kEsc);
        ASSERT_TRUE(s.run([] { kv::showHelp("{ZOOM},"); }));
        std::vector<std::string> shown;
        for (const std::string& t : s.texts)
            if (t.starts_with("page at")) shown.push_back(t);
        EXPECT_EQ(shown, k.shown);
        if (k.shown.size() == 1) {
            EXPECT_TRUE(s.drew(kFooterOnly));
        }
        if (k.shown.empty()) {
            EXPECT_FALSE(s.drew(kFooterOnly)) << "no page drawn";
        }
    }
}

TEST(HelpViewer, UnfinishedOrOverfullPagesEndWithoutHarm)
{
    DialogScreen s;
    std::vector<std::string> lines;
    for (int i = 1; i <= 25; ++i) lines.push_back("line " + std::to_string(i));
    lines.push_back(std::string(300, 'W')); // longer than any line the viewer keeps
    std::string text = "x\r\nLONG PAGE\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    text += "\fLAST\r\nno form feed after this page\r\nand the file ends";
    s.writeHelpFile("KV520ENG.HLP", text);
    s.writeHelpFile("KV520ENG.INF", "h\r\n{ZOOM},3," + std::to_string(text.find("LAST")) + ",99999,");
    s.thenKey('P');
    s.thenKey('P');
    s.thenKey(kEsc);
    ASSERT_TRUE(s.run([] { kv::showHelp("{ZOOM},"); }));
    EXPECT_TRUE(s.drew("line 17"));
    EXPECT_FALSE(s.drew("line 18")) << "17 text lines at most";
    // The page that the end of the file cuts short is shown as far as it goes.
    EXPECT_TRUE(s.drew("and the file ends"));
    EXPECT_TRUE(s.drew(kFooterMiddle));
    // A position past the end of the file gives an empty page under the title that stays.
    EXPECT_TRUE(s.drew(kFooterLast));
    EXPECT_EQ(count(s.texts, "LAST"), 2);
}

TEST(HelpViewer, MissingFilesAndTopicsAreReported)
{
    struct Case {
        const char* what;
        bool index, text;
        const char* topic;
        const char* message;
    };
    const Case cases[] = {
        {"no index", false, true, "{ZOOM},", "Help file (C:\\HELP\\KV520ENG.INF) not found (use SETTINGS)."},
        {"no help text", true, false, "{ZOOM},", "Help file (C:\\HELP\\KV520ENG.HLP) not found (use SETTINGS)."},
        {"no such topic", true, true, "{MODE},", "No help on {MODE} in C:\\HELP\\KV520ENG.INF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        s.mapDriveC();
        if (c.index) s.writeHelpFile("KV520ENG.INF", "h\r\n{ZOOM},3,\r\n");
        if (c.text) s.writeHelpFile("KV520ENG.HLP", "h\r\nZOOM\r\n\f\r\n");
        s.paintBusyScreen();
        const std::vector<uint8_t> before = s.planes();
        s.thenKey(kEsc);
        ASSERT_TRUE(s.run([&] { kv::showHelp(c.topic); }));
        EXPECT_TRUE(s.drew(c.message));
        EXPECT_FALSE(s.drew(kFooterOnly));
        EXPECT_TRUE(s.planes() == before);
    }
}

// The help files that come with the program: every topic the program asks for has pages, every position
// starts a page, every page is listed, and the pages keep within the window.
TEST(HelpAssets, EveryTopicHasItsPages)
{
    const auto read = [](const char* name) {
        std::ifstream in(std::string(KV_ASSETS) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string index = read("KV520ENG.INF"), text = read("KV520ENG.HLP");
    ASSERT_FALSE(index.empty());
    ASSERT_FALSE(text.empty());

    // Page starts in the text and the lines of each page.
    std::set<size_t> starts{text.find("\r\n") + 2};
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (text[at] == '\f' && end + 2 < text.size()) starts.insert(end + 2);
        at = end + 2;
    }
    for (size_t start : starts) {
        int lines = 0;
        for (size_t at = start; text[at] != '\f'; at = text.find("\r\n", at) + 2, ++lines) {
            const size_t end = text.find("\r\n", at);
            EXPECT_LE(end - at, 60u) << text.substr(at, end - at);
        }
        EXPECT_LE(lines, 18) << "title and 17 lines, page at " << start;
    }

    std::set<std::string> topics;
    std::set<size_t> listed;
    size_t at = index.find("\r\n") + 2;
    for (;;) {
        const size_t end = index.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = index.substr(at, end - at);
        at = end + 2;
        if (line.empty()) break;
        const size_t comma = line.find(',');
        topics.insert(line.substr(0, comma + 1));
        for (size_t from = comma + 1, next; (next = line.find(',', from)) != std::string::npos; from = next + 1) {
            const size_t position = std::stoul(line.substr(from, next - from));
            EXPECT_TRUE(starts.count(position)) << line;
            listed.insert(position);
        }
    }
    EXPECT_EQ(listed, starts) << "every page is listed";
    const char* asked[] = {"{GET_NAME},", "{GET_TEXT},", "{POPUP_MENU},", "{DIR},", "{DEVICE},", "{SETTINGS},",
        "{LIFE_FREEZE},", "{LIVE_SINGLE},", "{MODE},", "{CH1SET},", "{ZOOM},", "{TIMEBASE},", "{TIMEMAG},",
        "{TRIG_SLOPE},", "{TRIG_TIMEOUT},", "{TRIG_HYS},", "{TRIG_CH},", "{PRINT},", "{TEXT},", "{WRITE},", "{READ},",
        "{AUTODISK},", "{HOLD_SINGLE},", "{FFT_FREQ},", "{FFT_FREQMAG},", "{FFT_OPTIES},", "{FFT_DIST},",
        "{FFT_FROM_HOLD},", "{FFT_SINGLE},", "{FFT_FREEZE},", "{FFT_LOG_LIN},", "{VOLT_MEASURE},", "{VOLT_SINGLE},",
        "{VOLT_DISPLAY},", "{VOLT_CH1SET},", "{VOLT_DISPLAY_WIDTH},", "{VOLT_FREQ},", "{VOLT_SOUND},",
        "{VOLT_ACQUIRE},", "{VOLT_ACQUIRE_TIME},", "{VOLT_HYS},", "{TRANS_MEASURE},", "{TRANS_CLRSCR},",
        "{TRANS_SAMPLE_TIME},", "{TRANS_SAMPLES},", "{TRANS_GO_TO},", "{TRANS_MODE},", "{TRANS_FREQ},",
        "{S_MEASURETYPE},", "{S_QUITPROGRAM},", "{S_LIFEFREEZE},", "{S_DISKDATAON},", "{S_CLRSCR},",
        "{S_WRITEDISK},", "{S_READDISK},", "{S_PRINT},", "{S_DISPLAY},"};
    for (const char* topic : asked) EXPECT_TRUE(topics.count(topic)) << topic;
}

} // namespace

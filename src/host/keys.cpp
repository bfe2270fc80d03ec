// Scan codes and characters of the PC keyboard, with the codes Shift, Ctrl and Alt give.
#include "host/keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace host {

namespace {

// Scan code of the key that carries each character of the US layout, and whether Shift is needed.
struct CharKey {
    char c;
    uint8_t scan;
    bool shift;
};

// Searched in order; each scan code has at most one shifted entry, which shiftedCharacter depends
// on.
constexpr CharKey kCharKeys[] = {
    {'1', 0x02, false}, {'!', 0x02, true}, {'2', 0x03, false}, {'@', 0x03, true}, {'3', 0x04, false},
    {'#', 0x04, true},  {'4', 0x05, false}, {'$', 0x05, true}, {'5', 0x06, false}, {'%', 0x06, true},
    {'6', 0x07, false}, {'^', 0x07, true},  {'7', 0x08, false}, {'&', 0x08, true}, {'8', 0x09, false},
    {'*', 0x09, true},  {'9', 0x0A, false}, {'(', 0x0A, true},  {'0', 0x0B, false}, {')', 0x0B, true},
    {'-', 0x0C, false}, {'_', 0x0C, true},  {'=', 0x0D, false}, {'+', 0x0D, true}, {'[', 0x1A, false},
    {'{', 0x1A, true},  {']', 0x1B, false}, {'}', 0x1B, true},  {';', 0x27, false}, {':', 0x27, true},
    {'\'', 0x28, false}, {'"', 0x28, true}, {'`', 0x29, false}, {'~', 0x29, true}, {'\\', 0x2B, false},
    {'|', 0x2B, true},  {',', 0x33, false}, {'<', 0x33, true},  {'.', 0x34, false}, {'>', 0x34, true},
    {'/', 0x35, false}, {'?', 0x35, true},  {' ', 0x39, false},
};

// The NUL fillers pad the first two rows to 14 places each, so positions 0, 14 and 28 start the
// rows: 'p' at 9 gives 19h, 'a' at 14 gives 1Eh, and 'z' at 28 gives 2Ch.
constexpr char kLetterRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";

uint8_t letterScan(char lower)
{
    // The bound leaves out the string's terminator.
    for (size_t i = 0; i < sizeof(kLetterRows) - 1; ++i)
        if (kLetterRows[i] == lower) {
            // Rows start at 10h (Q), 1Eh (A) and 2Ch (Z).
            if (i < 14) return uint8_t(0x10 + i);
            if (i < 28) return uint8_t(0x1E + (i - 14));
            return uint8_t(0x2C + (i - 28));
        }
    // Both callers pass only lowercase letters; any other character gives 0.
    return 0;
}

// The character Shift gives on the key with this scan code ('!' on the key of '1'); c itself on a key
// without one (the space bar).
char shiftedCharacter(uint8_t scan, char c)
{
    // The first shifted entry with the same scan code wins; the space bar has none, so it keeps c.
    for (const CharKey& ck : kCharKeys)
        if (ck.scan == scan && ck.shift) return ck.c;
    return c;
}

// Keys without a character: scan code plain, with Shift, Ctrl, Alt; character when not 0.
struct NamedKey {
    const char* name;
    uint8_t character;
    uint8_t scan, shiftScan, ctrlScan, altScan;
    uint8_t shiftCharacter, ctrlCharacter;
};

// Per key: the plain, Shift, Ctrl and Alt scan codes; keyFromName pairs the Alt scan code with
// character 0.
constexpr NamedKey kNamedKeys[] = {
    {"enter", 13, 0x1C, 0x1C, 0x1C, 0x1C, 13, 10},
    {"esc", 27, 0x01, 0x01, 0x01, 0x01, 27, 27},
    {"space", 32, 0x39, 0x39, 0x39, 0x39, 32, 32},
    {"tab", 9, 0x0F, 0x0F, 0x94, 0xA5, 0, 0},
    {"backspace", 8, 0x0E, 0x0E, 0x0E, 0x0E, 8, 127},
    {"up", 0, 0x48, 0x48, 0x8D, 0x98, 0, 0},
    {"down", 0, 0x50, 0x50, 0x91, 0xA0, 0, 0},
    {"left", 0, 0x4B, 0x4B, 0x73, 0x9B, 0, 0},
    {"right", 0, 0x4D, 0x4D, 0x74, 0x9D, 0, 0},
    {"home", 0, 0x47, 0x47, 0x77, 0x97, 0, 0},
    {"end", 0, 0x4F, 0x4F, 0x75, 0x9F, 0, 0},
    {"pgup", 0, 0x49, 0x49, 0x84, 0x99, 0, 0},
    {"pgdn", 0, 0x51, 0x51, 0x76, 0xA1, 0, 0},
    {"ins", 0, 0x52, 0x52, 0x92, 0xA2, 0, 0},
    {"del", 0, 0x53, 0x53, 0x93, 0xA3, 0, 0},
    {"f11", 0, 0x85, 0x87, 0x89, 0x8B, 0, 0},
    {"f12", 0, 0x86, 0x88, 0x8A, 0x8C, 0, 0},
};

std::string lower(std::string_view s)
{
    std::string r(s);
    // Goes through unsigned char because std::tolower is undefined for negative values other than
    // EOF.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

} // namespace

std::optional<KeyPress> keyFromCharacter(char c)
{
    KeyPress k;
    k.shiftFlags = pc::kNumLock;
    // A letter keeps its own character code, so 'A' is delivered as 'A' with left Shift held and
    // the scan code of 'a'.
    if (std::isalpha(static_cast<unsigned char>(c))) {
        bool upper = std::isupper(static_cast<unsigned char>(c));
        k.stroke = {uint8_t(c), letterScan(char(std::tolower(static_cast<unsigned char>(c))))};
        if (upper) k.shiftFlags |= pc::kLeftShift;
        return k;
    }
    // Any other character needs an entry in kCharKeys; tab, newline and anything not listed give
    // nullopt.
    for (const CharKey& ck : kCharKeys)
        if (ck.c == c) {
            k.stroke = {uint8_t(c), ck.scan};
            if (ck.shift) k.shiftFlags |= pc::kLeftShift;
            return k;
        }
    return std::nullopt;
}

std::optional<KeyPress> keyFromName(std::string_view rawName)
{
    if (rawName.empty()) return std::nullopt;
    // A single character stands for itself, case and all ("key A" is Shift+a).
    if (rawName.size() == 1) return keyFromCharacter(rawName[0]);

    bool shift = false, ctrl = false, alt = false;
    std::string name = lower(rawName);
    // Prefixes are stripped in any order and may repeat, so "alt+shift+x" and "shift+shift+x" both
    // work; a name made only of prefixes ends up empty and is refused.
    for (;;) {
        if (name.rfind("shift+", 0) == 0) { shift = true; name.erase(0, 6); }
        else if (name.rfind("ctrl+", 0) == 0) { ctrl = true; name.erase(0, 5); }
        else if (name.rfind("alt+", 0) == 0) { alt = true; name.erase(0, 4); }
        else break;
    }
    if (name.empty()) return std::nullopt;

    KeyPress k;
    k.shiftFlags = uint8_t(pc::kNumLock | (shift ? pc::kLeftShift : 0) | (ctrl ? pc::kCtrl : 0) | (alt ? pc::kAlt : 0));

    if (name == "printscreen") {
        k.printScreen = true;
        return k;
    }
    // Function keys F1..F10: 3Bh..44h, Shift 54h.., Ctrl 5Eh.., Alt 68h... A lone "f" is the letter.
    if (name[0] == 'f' && name.size() >= 2 && name.size() <= 3 && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
        // "f11" and "f12" give 11 and 12, fail the range test and are then found in kNamedKeys;
        // "f0" and "f99" match nothing and give nullopt.
        const int n = name.size() == 2 ? name[1] - '0' : (name[1] - '0') * 10 + (name[2] - '0');
        if (n >= 1 && n <= 10) {
            // Alt beats Ctrl, which beats Shift: "ctrl+f3" gives 5Eh + 2 = 60h.
            uint8_t base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
            k.stroke = {0, uint8_t(base + n - 1)};
            return k;
        }
    }
    for (const NamedKey& nk : kNamedKeys)
        if (name == nk.name) {
            // The same precedence holds here; the flags still name every modifier held, even when
            // the stroke uses only one.
            if (alt) k.stroke = {0, nk.altScan};
            else if (ctrl) k.stroke = {nk.ctrlCharacter, nk.ctrlScan};
            else if (shift) k.stroke = {nk.shiftCharacter, nk.shiftScan};
            else k.stroke = {nk.character, nk.scan};
            return k;
        }
    // The name was lowercased, so "shift+A" arrives here as 'a' and gets its capital back through
    // Shift.
    if (name.size() == 1) {
        char c = name[0];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            uint8_t scan = letterScan(c);
            if (alt) k.stroke = {0, scan};
            else if (ctrl) k.stroke = {uint8_t(c - 'a' + 1), scan};
            else k.stroke = {uint8_t(shift ? std::toupper(c) : c), scan};
            return k;
        }
        auto plain = keyFromCharacter(c);
        if (!plain) return std::nullopt;
        // Alt with a digit uses the top-row codes: '1' to '9' count up from 78h, so Alt+3 is 7Ah,
        // and '0' gives 81h.
        if (alt && c >= '0' && c <= '9') k.stroke = {0, uint8_t(c == '0' ? 0x81 : 0x78 + (c - '1'))};
        else if (shift) k.stroke = {uint8_t(shiftedCharacter(plain->stroke.scanCode, c)), plain->stroke.scanCode};
        else k.stroke = plain->stroke;
        // Adds the plain key's own flags, so "ctrl+?" still carries the left Shift that '?' needs.
        k.shiftFlags |= plain->shiftFlags;
        return k;
    }
    return std::nullopt;
}

} // namespace host

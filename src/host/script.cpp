// Reading headless scripts.
#include "host/script.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// Accepts an optional leading minus and then digits only, at most 9 characters in all. That keeps
// stoi inside int, so it cannot throw. "-12345678" passes, while "1234567890", "-", "+5" and ""
// are refused.
bool parseInt(const std::string& s, int& out)
{
    if (s.empty() || s.size() > 9) return false;
    size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = std::stoi(s);
    return true;
}

bool parseButton(const std::string& s, MouseButton& b)
{
    if (s == "left") b = MouseButton::Left;
    else if (s == "right") b = MouseButton::Right;
    else if (s == "middle") b = MouseButton::Middle;
    else return false;
    return true;
}

std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

} // namespace

// Stops at the first bad line, leaving error set and no steps at all. lineNo counts every line,
// blanks and comments included, so messages point at the line in the file.
Script parseScript(const std::string& text)
{
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Drops the carriage return of a CRLF line ending, which loadScript's binary read keeps.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t start = raw.find_first_not_of(" \t");
        // A line is a comment only when # is its first non-blank character.
        if (start == std::string::npos || raw[start] == '#') continue;
        std::string line = raw.substr(start);
        std::vector<std::string> w = words(line);
        if (w.empty()) continue; // blanks of other kinds (vertical tab, form feed) only
        // Builds the message from the line with its leading blanks trimmed, empties the steps, and
        // returns a copy of the script for the caller to return.
        auto fail = [&](const std::string& message) {
            script.error = "line " + std::to_string(lineNo) + ": " + message + ": " + line;
            script.steps.clear();
            return script;
        };
        // Value-initialised, so the fields a command does not set stay zero, including hasPosition
        // and waitUs.
        ScriptStep step{};
        step.line = lineNo;
        const std::string& cmd = w[0];
        if (cmd == "key") {
            if (w.size() != 2) return fail("key takes one key name");
            auto k = keyFromName(w[1]);
            if (!k) return fail("unknown key '" + w[1] + "'");
            step.kind = ScriptStep::Kind::Key;
            step.key = *k;
        } else if (cmd == "type") {
            // The rest of the line after one separating blank, kept as written.
            std::string rest = line.size() > 5 ? line.substr(5) : "";
            if (rest.empty()) return fail("type needs text");
            for (char c : rest)
                if (!keyFromCharacter(c)) return fail(std::string("no key types '") + c + "'");
            step.kind = ScriptStep::Kind::Type;
            step.text = rest;
        } else if (cmd == "wait") {
            int n = 0;
            if (w.size() != 3 || !parseInt(w[1], n) || n < 0 || (w[2] != "ms" && w[2] != "s"))
                return fail("wait takes N ms or N s");
            step.kind = ScriptStep::Kind::Wait;
            // The count is limited to 9 characters, so even 999999999 s times 1000000 fits in 64
            // bits. For example, "wait 2 s" gives 2000000.
            step.waitUs = uint64_t(n) * (w[2] == "s" ? 1000000ull : 1000ull);
        } else if (cmd == "quit") {
            if (w.size() != 1) return fail("quit takes nothing");
            step.kind = ScriptStep::Kind::Quit;
        } else if (cmd == "mouse") {
            if (w.size() < 2) return fail("mouse needs move, down, up or click");
            if (w[1] == "move") {
                // Coordinates may be negative; no range is checked here.
                if (w.size() != 4 || !parseInt(w[2], step.x) || !parseInt(w[3], step.y))
                    return fail("mouse move takes X Y");
                step.kind = ScriptStep::Kind::MouseMove;
            } else if (w[1] == "down" || w[1] == "up") {
                if (w.size() != 3 || !parseButton(w[2], step.button))
                    return fail("mouse down/up takes left, right or middle");
                step.kind = w[1] == "down" ? ScriptStep::Kind::MouseDown : ScriptStep::Kind::MouseUp;
            } else if (w[1] == "click") {
                if ((w.size() != 3 && w.size() != 5) || !parseButton(w[2], step.button))
                    return fail("mouse click takes BUTTON [X Y]");
                if (w.size() == 5) {
                    if (!parseInt(w[3], step.x) || !parseInt(w[4], step.y)) return fail("mouse click takes BUTTON [X Y]");
                    step.hasPosition = true;
                }
                step.kind = ScriptStep::Kind::MouseClick;
            } else {
                return fail("mouse needs move, down, up or click");
            }
        } else if (cmd == "screenshot") {
            // The file name must be one word of at least five characters ending in ".png", so
            // ".png" alone is refused.
            if (w.size() != 2 || w[1].size() < 5 || w[1].substr(w[1].size() - 4) != ".png")
                return fail("screenshot takes one FILE.png");
            step.kind = ScriptStep::Kind::Screenshot;
            step.text = w[1];
        } else if (cmd == "printer") {
            int n = 0;
            const bool state = w.size() >= 2 && (w[1] == "ready" || w[1] == "offline" || w[1] == "busy" || w[1] == "paperout");
            const bool lasting = w.size() == 2;
            // Either exactly two words, or five words of the form "for N ms|s" with N above zero.
            // "printer busy" leaves waitUs at 0, and "printer busy for 3 s" gives 3000000.
            const bool timed = w.size() == 5 && w[2] == "for" && parseInt(w[3], n) && n > 0 && (w[4] == "ms" || w[4] == "s");
            if (!state || !(lasting || timed)) return fail("printer takes ready, offline, busy or paperout [for N ms|s]");
            step.kind = ScriptStep::Kind::Printer;
            step.text = w[1];
            if (timed) step.waitUs = uint64_t(n) * (w[4] == "s" ? 1000000ull : 1000ull);
        } else if (cmd == "cable") {
            if (w.size() != 2 || (w[1] != "printer" && w[1] != "instrument")) return fail("cable takes printer or instrument");
            step.kind = ScriptStep::Kind::Cable;
            step.text = w[1];
        } else if (cmd == "resources") {
            if (w.size() != 1) return fail("resources takes nothing");
            step.kind = ScriptStep::Kind::Resources;
        } else if (cmd == "mark") {
            step.kind = ScriptStep::Kind::Mark;
            // Same cut as type, but empty text is allowed: "mark" alone gives "".
            step.text = line.size() > 5 ? line.substr(5) : "";
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        script.steps.push_back(step);
    }
    return script;
}

// An unreadable file gives a script with an error and no steps. Parse errors come back from
// parseScript with their line numbers.
Script loadScript(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Script s;
        s.error = "cannot read script " + path;
        return s;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseScript(text.str());
}

} // namespace host

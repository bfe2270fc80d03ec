// The dialogs' scripted screen with the five records, three parallel ports and a printer on 3BCh that
// takes what PRN and LPT1 print, as the host wires it; and a small decoder of the printers' streams,
// written from the printers' manuals, to read back what was printed.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/printer.h"
#include "print/layer_reset.h"
#include "print/printer_port.h"
#include "support/display/record_screen.h"

namespace kvtest {

struct PrintScreenFixture : RecordScreen {
    PrintScreenFixture()
    {
        kv::resetPrintLayer();
        kv::preferences = kv::Preferences{};
        kv::buildScreenLayout(kv::ScreenClass::large, kv::AddressScheme::egaVga, 0xA000);
        for (uint16_t base : {0x3BC, 0x378, 0x278}) machine.addParallelPort(base);
        machine.parallelPort(0x3BC)->plug(&printer);
        printer.setSink([this](const uint8_t* b, size_t n) {
            if (onPrint) onPrint(std::string_view(reinterpret_cast<const char*>(b), n));
            printed.append(reinterpret_cast<const char*>(b), n);
            return sinkWorks;
        });
        machine.dos->setPrinter("LPT1", [this](const uint8_t* b, size_t n) { return printer.print(b, n); });
        machine.dos->setPrinter("LPT2", [this](const uint8_t* b, size_t n) {
            lpt2.append(reinterpret_cast<const char*>(b), n);
            return true;
        });
        kv::probePrinterPorts();
    }
    ~PrintScreenFixture() { kv::resetPrintLayer(); }

    pc::Printer printer{clock};
    std::string printed;     // what reached the printer's paper
    std::string lpt2;        // what LPT2 printed
    bool sinkWorks = true;   // the printer's destination takes bytes
    std::function<void(std::string_view)> onPrint;
};

// The bit images of an Epson stream: each ESC "L" n1 n2 with its n column bytes, in order. Other commands
// with their arguments (ESC "C" 0 n, ESC "3" n, ESC "2") are skipped; plain bytes are text.
struct EpsonStream {
    std::vector<std::string> images; // column bytes of each bit image
    std::string text;                // the bytes outside commands and images
    std::vector<std::string> commands; // each ESC command with its arguments, images without their data
};
inline EpsonStream readEpson(std::string_view s)
{
    EpsonStream e;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\x1b') {
            e.text += s[i++];
            continue;
        }
        const char c = i + 1 < s.size() ? s[i + 1] : 0;
        size_t length = 2;
        if (c == 'C') length = s[i + 2] == 0 ? 4 : 3;
        else if (c == '3') length = 3;
        else if (c == 'L') length = 4;
        e.commands.emplace_back(s.substr(i, length));
        if (c == 'L') {
            const size_t n = size_t(uint8_t(s[i + 2])) | size_t(uint8_t(s[i + 3])) << 8;
            e.images.emplace_back(s.substr(i + 4, n));
            length += n;
        }
        i += length;
    }
    return e;
}

// The raster rows of a PCL stream: each ESC "*b" n "W" with its n bytes, and the other escape sequences.
struct PclStream {
    std::vector<std::string> rows;
    std::vector<std::string> commands; // every command but the raster transfers
    std::string text;
};
inline PclStream readPcl(std::string_view s)
{
    PclStream p;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\x1b') {
            p.text += s[i++];
            continue;
        }
        // ESC, a parameter character, a group character, then values each ended by a letter; upper case ends.
        size_t j = i + 3;
        while (j < s.size() && !(s[j] >= 'A' && s[j] <= 'Z')) ++j;
        const std::string command(s.substr(i, j + 1 - i));
        i = j + 1;
        if (command.size() > 3 && command.substr(1, 2) == "*b" && command.back() == 'W') {
            const size_t n = std::stoul(command.substr(3, command.size() - 4));
            p.rows.emplace_back(s.substr(i, n));
            i += n;
        } else {
            p.commands.push_back(command);
        }
    }
    return p;
}

} // namespace kvtest

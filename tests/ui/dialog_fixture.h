// A VGA screen with a three-button mouse and a scripted user for tests of the dialogs: keys typed ahead
// into the keyboard, and steps (mouse moves, presses, late keys, screenshots) played one at a time while a
// dialog polls, as a user acting between polls would.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/mouse_cursor.h"
#include "model/shared_state.h"
#include "screen/graphics_setup.h"
#include "model/preferences.h"
#include "platform/dos.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/input.h"
#include "ui/popup.h"
#include "ui/window.h"
#include "model/preferences.h"
#include "model/layer_reset.h"
#include "screen/layer_reset.h"
#include "ui/layer_reset.h"

namespace kvtest {

// Scan codes of the extended keys the dialogs know.
inline constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kHome = 0x47, kEnd = 0x4F;
inline constexpr uint8_t kPgUp = 0x49, kPgDn = 0x51, kIns = 0x52, kDel = 0x53, kF1 = 0x3B, kF10 = 0x44;
inline constexpr uint8_t kCtrlEnd = 0x75;

// Plays the script's steps while the program polls; ends a run that waits for input it will never get.
class ScriptHost final : public pc::HostLink {
public:
    explicit ScriptHost(pc::Machine& m) : machine_(m) {}
    void pump() override
    {
        ++pumps_;
        if (!steps.empty() && machine_.keyboard.pending() == 0 && pumps_ - lastStep_ >= kPumpsBetweenSteps) {
            auto step = std::move(steps.front());
            steps.pop_front();
            lastStep_ = pumps_;
            step();
        }
        if (steps.empty() && machine_.keyboard.pending() == 0 && ++idle_ > kIdleLimit) pc::requestClose();
        if (!steps.empty() || machine_.keyboard.pending() != 0) idle_ = 0;
    }
    std::deque<std::function<void()>> steps;

private:
    // More pumps than one dialog poll makes, so that each step is seen by a poll of its own.
    static constexpr uint64_t kPumpsBetweenSteps = 16;
    static constexpr uint64_t kIdleLimit = 20000;
    pc::Machine& machine_;
    uint64_t pumps_ = 0, lastStep_ = 0, idle_ = 0;
};

struct DialogScreen {
    DialogScreen()
    {
        pc::installVideo(machine, pc::Adapter::vga);
        pc::installMouse(machine, 3);
        pc::install(&machine);
        int driver = pc::detectDriver, mode = 0;
        pc::initGraph(driver, mode, "");
        pc::setGraphMode(1);
        machine.host = &host;
        kv::resetModelLayer();
        kv::resetScreenLayer();
        kv::resetUiLayer();
        int buttons = 0;
        pc::mouseReset(buttons);
        kv::mouseState.present = true;
        kv::mouseState.current = {0, 10, 300};
        kv::mouseState.drawn = kv::mouseState.current;
        kv::mouseState.cursorHidden = true;
        pc::mouseSetPosition(10, 300);
        machine.video->textObserver = [this](int, int, int, int, int, std::string_view text) { texts.emplace_back(text); };
    }
    ~DialogScreen()
    {
        kv::preferences = kv::Preferences{};
        if (!driveC.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(driveC, ignored);
        }
        machine.host = nullptr;
        pc::install(nullptr);
    }
    DialogScreen(const DialogScreen&) = delete;
    DialogScreen& operator=(const DialogScreen&) = delete;

    // A DOS drive C: on a fresh host directory with C:\HELP\ as the program directory, for the help files.
    void mapDriveC()
    {
        if (!driveC.empty()) return;
        driveC = std::filesystem::temp_directory_path() /
                 ("kv_dialogs_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(driveC / "HELP");
        machine.dos = std::make_shared<pc::Dos>(clock);
        machine.dos->mapDrive('C', driveC);
        machine.dos->setCurrentDrive('C');
        kv::preferences.programDirectory = "C:\\HELP\\";
    }
    void writeHelpFile(const std::string& name, const std::string& bytes)
    {
        mapDriveC();
        std::ofstream(driveC / "HELP" / name, std::ios::binary) << bytes;
    }
    // Help files with one page per topic whose title is the given text.
    void writeHelp(const std::map<std::string, std::string>& titleOfTopic)
    {
        std::string index = "index\r\n", text = "text\r\n";
        for (const auto& [topic, title] : titleOfTopic) {
            index += topic + std::to_string(text.size()) + ",\r\n";
            text += title + "\r\nline\r\n\f\r\n";
        }
        writeHelpFile("KV520ENG.INF", index + "\r\n");
        writeHelpFile("KV520ENG.HLP", text);
    }

    // Keys typed ahead.
    void type(std::string_view text)
    {
        for (char c : text) machine.keyboard.push({uint8_t(c), 0});
    }
    void key(uint8_t character) { machine.keyboard.push({character, 0}); }
    void extended(uint8_t scanCode) { machine.keyboard.push({0, scanCode}); }
    // A step played while the dialog runs.
    void then(std::function<void()> step) { host.steps.push_back(std::move(step)); }
    void thenKey(uint8_t character)
    {
        then([this, character] { key(character); });
    }

    // Runs a dialog; false (with a failure) when it waited for input after the script had ended.
    bool run(const std::function<void()>& dialog)
    {
        try {
            dialog();
            return true;
        } catch (const pc::ProgramEnded& e) {
            ended = e.exitCode;
            return false;
        }
    }

    // Fills all four planes with a pattern that differs from byte to byte and from plane to plane.
    void paintBusyScreen()
    {
        for (int plane = 0; plane < 4; ++plane) {
            pc::portOut(0x3C4, 2);
            pc::portOut(0x3C5, uint8_t(1 << plane));
            for (uint32_t offset = 0; offset < kScreenBytes; ++offset)
                pc::poke(0xA000, uint16_t(offset), uint8_t(offset * 131u + plane * 71u + (offset >> 7) * 13u));
        }
        pc::portOut(0x3C4, 2);
        pc::portOut(0x3C5, 0x0F);
    }
    // Every byte of the four planes, read through the read map register as the program would.
    std::vector<uint8_t> planes()
    {
        std::vector<uint8_t> bytes;
        bytes.reserve(4 * kScreenBytes);
        for (int plane = 0; plane < 4; ++plane) {
            pc::portOut(0x3CE, 4);
            pc::portOut(0x3CF, uint8_t(plane));
            for (uint32_t offset = 0; offset < kScreenBytes; ++offset) bytes.push_back(pc::peek(0xA000, uint16_t(offset)));
        }
        pc::portOut(0x3CE, 4);
        pc::portOut(0x3CF, 0);
        return bytes;
    }
    // The self-drawn cursor on the screen at (x, y), as the main screen shows it after a mouse movement.
    void showCursorAt(int16_t x, int16_t y)
    {
        kv::MouseState& m = kv::mouseState;
        m.pointerOn = true;
        m.background.assign(pc::imageSize(0, 0, 10, 10), 0);
        m.current = {0, x, y};
        kv::showMouseCursor();
        m.cursorHidden = false;
        pc::mouseSetPosition(x, y);
    }
    bool drew(std::string_view text) const
    {
        for (const std::string& t : texts)
            if (t == text) return true;
        return false;
    }
    pc::Frame frame()
    {
        pc::Frame f;
        machine.video->present(f);
        return f;
    }

    static constexpr uint32_t kScreenBytes = 80 * 350;
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    ScriptHost host{machine};
    std::vector<std::string> calls; // what the program did, for fixtures that log it
    std::vector<std::string> texts; // every text the library drew
    int ended = -1;                 // exit code of a run that halted
    std::filesystem::path driveC;   // host directory behind C: once mapDriveC made one
};

} // namespace kvtest

// Start-up of the program, its two interrupt hooks and the exit procedure.
#pragma once
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace kv {

struct StartupState {
    std::string startDirectory;                        // drive and directory at start ("C:\KV520"), restored at exit; at most 80 characters
    pc::InterruptHandler savedTimerVector = nullptr;   // handler of interrupt 1Ch found at start
    pc::InterruptHandler savedPrintScreenVector = nullptr; // handler of interrupt 05h found at start
    pc::ExitProc savedExitProc = nullptr;              // exit procedure that ours replaced
    uint8_t savedSpeakerPort = 0;                      // port 61h as found at start
    bool vectorsHooked = false;                        // our handlers are in the vector table
    bool settingsLoaded = false;                       // the definition file was read, so exit may rewrite it
};

extern StartupState startup;

// The program: brings the system up in its fixed order and runs the main loop. Never returns; every way
// out halts the machine, which runs exitProcedure and ends with pc::ProgramEnded.
[[noreturn]] void programEntry();

// Runs once on every program end: restores the machine, saves the definition file and prints the exit
// message on the text screen.
void exitProcedure();

} // namespace kv

// DOS services: files, directories, find first/next, free space, date and time, the command line and the
// printer devices, each answering with a DOS result code.
//
// DOS paths ("C:\KV520\DATA_1.DAT", "data\x.dat", "..\y") are resolved against the current drive and the
// current directory of that drive, then mapped onto the host directory the host chose for that drive.
// Names compare case-insensitively; a new name is stored in 8.3 upper case (longer name parts are cut to 8
// and 3 characters, as DOS does). Host entries whose names are not valid 8.3 ASCII names, symbolic links
// (wherever they point) and host entries that are neither files nor directories are invisible to DOS.
// No path reaches outside its drive's root: ".." at the root, an absolute host path, a symbolic link or a
// device name other than the printers fails with the error a missing path gives (3, path not found; 2 for
// the last component of a file that must exist); names that cannot be made fail with 3, and a host-only
// entry in the way of a new name with 5. A path on a drive without a mapping answers 3, as DOS does; the
// services that take a drive number answer 15.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Clock;

// Result codes as DOS returns them in AX with carry set; 0 = success.
enum DosResult : uint16_t {
    kDosOk = 0,
    kDosInvalidFunction = 1,
    kDosFileNotFound = 2,
    kDosPathNotFound = 3,
    kDosTooManyOpenFiles = 4,
    kDosAccessDenied = 5,
    kDosInvalidHandle = 6,
    kDosInvalidAccess = 12,
    kDosInvalidDrive = 15,
    kDosRemoveCurrentDirectory = 16,
    kDosNotSameDevice = 17,
    kDosNoMoreFiles = 18,
    kDosWriteFault = 29,
    kDosReadFault = 30,
    kDosFileExists = 80,
};

// File attribute bits.
enum DosAttribute : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

enum class DosOpenMode : uint8_t { read = 0, write = 1, readWrite = 2 };
enum class DosSeekFrom : uint8_t { start = 0, current = 1, end = 2 };

// DOS packed date and time of a file.
struct DosFileTime {
    uint16_t time; // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date; // (year - 1980) << 9 | month << 5 | day
};

struct DosDate {
    uint16_t year;
    uint8_t month, day, dayOfWeek; // dayOfWeek 0 = Sunday
};

struct DosTime {
    uint8_t hour, minute, second, hundredths;
};

// The disk transfer area of one search: the match and where the search stands.
struct DosFindData {
    uint8_t attributes = 0;
    DosFileTime stamp{};
    uint32_t size = 0;
    std::string name; // 8.3 upper case, as DOS lists it
    // Search state, private to the DOS implementation: the host directory and the entries still to report.
    std::vector<std::string> pending;
    std::string directory;
    uint8_t searchAttributes = 0;
};

// Device information (the IOCTL word of a handle): for a file the drive number (0 = A) in the low bits,
// for a device kDevIsDevice, and for a printer in raw mode kDevRaw. In cooked mode (the default) a write
// to a printer ends at the first 1Ah byte, which DOS takes for the end of the output.
enum DosDeviceInfo : uint16_t {
    kDevIsDevice = 0x80,
    kDevRaw = 0x20,
};

// The file services an injected fault can hit (tests of a failing disk). create counts makeDirectory too,
// rename counts replace, erase counts removeDirectory; write and close count file handles open for writing only.
enum class DosCall : uint8_t { create, write, close, rename, erase };

// Faults a test injects into the file services; the defaults inject none. A failed call changes nothing
// on the host, except a failed close, which still gives the handle back (the bytes written may or may not
// have reached the disk): create, rename and erase answer kDosAccessDenied, write and close kDosWriteFault.
struct DosFaults {
    bool failing = false;                  // fail the call below
    DosCall call = DosCall::create;        // of this kind
    int nth = 0;                           // the n-th of its kind (0 = first) since setFaults
    uint64_t freeBytes = UINT64_MAX;       // what the disk still takes: a write that would grow files by
                                           // more stops short (as on a full disk) and freeSpace reports it
    std::string readOnlyDirectory;         // a DOS directory ("C:\DATA") in which nothing can be made,
                                           // written, renamed or erased (5); empty for none
};

// Where the printer devices go: the host supplies one sink per device name ("PRN" is LPT1).
using PrinterSink = std::function<bool(const uint8_t* bytes, size_t count)>;
// Told when the program closes a handle it opened on a printer device: what it printed through the handle
// is one print job (a page, a screen copy, a log), as a print server counts a job.
using PrinterJobEnd = std::function<void()>;

class Dos {
public:
    explicit Dos(Clock& clock);
    ~Dos();

    // Host set-up. Drive letters 'A'..'Z'; a drive without a mapping answers kDosInvalidDrive.
    void mapDrive(char drive, std::filesystem::path hostRoot);
    void setCurrentDrive(char drive);
    void setPrinter(std::string_view device, PrinterSink sink); // "LPT1", "LPT2", "LPT3" ("PRN" = "LPT1")
    void setPrinterJobEnd(std::string_view device, PrinterJobEnd jobEnd);
    // Program path (parameter 0, e.g. "C:\KV520\KV520.EXE") and parameters 1..n.
    void setCommandLine(std::string programPath, std::vector<std::string> parameters);
    // The local wall time (seconds since 1970-01-01 00:00 counted as if local time had no zones) at which
    // the machine's clock stood at 0. A virtual clock starts at 2026-01-05 09:00:00 so that headless runs
    // are reproducible; a real clock starts at the host's local time (hostLocalTime()). The offset the
    // program gave the DOS clock with setDate or setTime stays: only the host's part moves.
    void setEpoch(int64_t localSeconds);
    // The same in microseconds: a host that paces a virtual clock to the wall clock calls it whenever it
    // maps the two anew, with hostLocalTimeUs() less the clock's reading, so that DOS keeps the host's time.
    void setEpochUs(int64_t localUs);
    static int64_t hostLocalTime();
    static int64_t hostLocalTimeUs();
    // Seconds (rounded) added to epoch + clock for the DOS date and time (set by setDate/setTime).
    int64_t clockOffsetSeconds() const;

    // Host path a DOS path maps to, or empty when it would leave its drive or the drive is unmapped.
    std::filesystem::path hostPath(std::string_view dosPath) const;

    // Handles 0..4 are the standard devices (input, output, error, AUX, PRN); files get 5 and up, at most 20
    // handles at once. PRN, LPT1, LPT2 and LPT3 (any case, with or without ":" or an extension, in any
    // existing directory) open the printer devices. A file written through a handle is stamped with the DOS
    // date and time when it is closed, unless setFileTime gave it a stamp.
    uint16_t create(std::string_view path, uint8_t attributes, uint16_t& handle); // truncates; read/write
    // Creates a new file of a name no entry of directory has (DOS's create-unique-file service, 5Ah):
    // directory is empty (the current one) or ends in "\" or ":"; path gets directory and the name made,
    // eight hexadecimal digits with the extension "$$$". Two machines on the same directory never get the
    // same file. Otherwise as create().
    uint16_t createUnique(std::string_view directory, uint8_t attributes, uint16_t& handle, std::string& path);
    uint16_t open(std::string_view path, DosOpenMode mode, uint16_t& handle);
    uint16_t read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
    // A write of 0 bytes truncates the file at the current position, as DOS does.
    uint16_t write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
    // A position before the start of the file is refused with kDosInvalidFunction.
    uint16_t seek(uint16_t handle, int32_t offset, DosSeekFrom from, uint32_t& position);
    uint16_t close(uint16_t handle);
    uint16_t fileSize(uint16_t handle, uint32_t& size); // as seeking to the end and back: the position stays
    uint16_t getFileTime(uint16_t handle, DosFileTime& stamp);
    uint16_t setFileTime(uint16_t handle, DosFileTime stamp);
    uint16_t getDeviceInfo(uint16_t handle, uint16_t& info);
    uint16_t setDeviceInfo(uint16_t handle, uint16_t info); // kDevRaw of a device; a file answers 1
    uint16_t erase(std::string_view path);
    // Moves a file within one drive (17 across drives); a directory is renamed within its parent only.
    // An existing target fails with 5, as in DOS: to replace a file, erase it first (or use replace).
    uint16_t rename(std::string_view from, std::string_view to);
    // Moves the file from onto to within one drive in one step (the host's rename): to, when it exists,
    // holds its old contents until it holds the new ones, never neither. It keeps the letter case of its
    // host name. to may not be a directory, a read-only file, a device or a host-only entry (5); from must
    // be a file (2 when missing, 5 for a directory); 17 across drives. Not a DOS function: the program's
    // safe rewrites need it where DOS would erase the old file first. The new contents are flushed to the
    // disk before the rename and the directory after it, so a power loss cannot leave an empty file.
    uint16_t replace(std::string_view from, std::string_view to);
    // Read-only follows the host's write permission; hidden, system and archive are not kept.
    uint16_t getAttributes(std::string_view path, uint8_t& attributes);
    uint16_t setAttributes(std::string_view path, uint8_t attributes);

    // Fault injection for tests: replaces the faults and starts counting file calls afresh. A machine on
    // which it is never called counts nothing.
    void setFaults(DosFaults faults);
    // The counted file calls since setFaults, in order, failed ones included: a clean run's list names
    // every step a fault can hit.
    const std::vector<DosCall>& fileCalls() const;

    // Directories. Drive 0 = current, 1 = A, 2 = B, ... Paths come without drive and leading backslash.
    char currentDrive() const; // 'A'..'Z'
    uint16_t selectDrive(char drive);
    uint16_t getCurrentDirectory(uint8_t drive, std::string& path) const;
    uint16_t changeDirectory(std::string_view path); // of the drive the path names, without selecting it
    uint16_t makeDirectory(std::string_view path);
    // 16 for the current directory of its drive, 5 when it is not empty or is the root.
    uint16_t removeDirectory(std::string_view path);
    uint16_t freeSpace(uint8_t drive, uint64_t& bytes) const;

    // Find first/next: mask with * and ? (8.3 semantics: "*.*" matches everything, "*.DAT" the .DAT files,
    // "*" only names without extension, a trailing "?" also matches nothing); attributes select hidden,
    // system and directory entries besides normal files. Entries come in name order, "." and ".." first
    // in a directory other than the root. kDosNoMoreFiles when nothing (more) matches, kDosAccessDenied
    // when the directory cannot be read.
    uint16_t findFirst(std::string_view mask, uint8_t attributes, DosFindData& find);
    uint16_t findNext(DosFindData& find);

    // Date and time: epoch + clock + an offset that setDate/setTime change; the host clock is never set.
    // The time advances in timer ticks (18.2 per second), so hundredths step by 5 or 6 as in DOS. It follows
    // the machine's clock, not the tick interrupts, so a reprogrammed timer does not make it run fast.
    DosDate getDate() const;
    DosTime getTime() const;
    uint16_t setDate(DosDate date); // kDosInvalidFunction when the date does not exist or is outside 1980..2099
    uint16_t setTime(DosTime time); // kDosInvalidFunction when a field is out of range

    // The command line.
    int paramCount() const;
    std::string paramStr(int index) const; // 0 = program path; out of range = ""

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// DOS's rules for one component of a path, for callers that explain a refused name: a device name (PRN,
// LPT1..3, CON, AUX, NUL, COM1..4, CLOCK$; any extension, with or without ":"), and a name DOS can store
// as a file or directory (no device, a name part, at most one dot, none of the characters DOS refuses).
bool isDeviceName(std::string_view component);
bool isValidName(std::string_view component);

// The installed machine's DOS, for the program: like every service it first delivers due timer ticks
// and honours a close request.
Dos& dos();

} // namespace pc

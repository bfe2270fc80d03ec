// DOS services: files, directories, find first/next, free space, date and time, the command line and the
// printer devices, each answering with a DOS result code.
//
// DOS paths ("C:\KV520\DATA_1.DAT", "data\x.dat", "..\y") are resolved against the current drive and the
// current directory of that drive, then mapped onto the host directory the host chose for that drive.
// Names compare case-insensitively; a new name is stored in 8.3 upper case. No path reaches outside its
// drive's root: "..", an absolute host path, a symbolic link or a host-only name that leads out fails with
// the error a missing path gives (3, path not found; 2 for the last component of a file).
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
    // Search state, private to the DOS implementation.
    std::vector<std::string> pending;
    std::string directory;
    uint8_t searchAttributes = 0;
};

// Where the printer devices go: the host supplies one sink per device name ("PRN" is LPT1).
using PrinterSink = std::function<bool(const uint8_t* bytes, size_t count)>;

class Dos {
public:
    explicit Dos(Clock& clock);
    ~Dos();

    // Host set-up. Drive letters 'A'..'Z'; a drive without a mapping answers kDosInvalidDrive.
    void mapDrive(char drive, std::filesystem::path hostRoot);
    void setCurrentDrive(char drive);
    void setPrinter(std::string_view device, PrinterSink sink); // "LPT1", "LPT2", "LPT3"
    // Program path (parameter 0, e.g. "C:\KV520\KV520.EXE") and parameters 1..n.
    void setCommandLine(std::string programPath, std::vector<std::string> parameters);
    // Seconds added to host time for the DOS date and time (set by setDate/setTime).
    int64_t clockOffsetSeconds() const;

    // Host path a DOS path maps to, or empty when it would leave its drive or the drive is unmapped.
    std::filesystem::path hostPath(std::string_view dosPath) const;

    // Handles 0..4 are the standard devices; files get 5 and up, at most 20 open at once.
    uint16_t create(std::string_view path, uint8_t attributes, uint16_t& handle); // truncates
    uint16_t open(std::string_view path, DosOpenMode mode, uint16_t& handle);
    uint16_t read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
    // A write of 0 bytes truncates the file at the current position, as DOS does.
    uint16_t write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
    uint16_t seek(uint16_t handle, int32_t offset, DosSeekFrom from, uint32_t& position);
    uint16_t close(uint16_t handle);
    uint16_t fileSize(uint16_t handle, uint32_t& size); // by seeking to the end and back
    uint16_t getFileTime(uint16_t handle, DosFileTime& stamp);
    uint16_t setFileTime(uint16_t handle, DosFileTime stamp);
    uint16_t erase(std::string_view path);
    uint16_t rename(std::string_view from, std::string_view to);
    uint16_t getAttributes(std::string_view path, uint8_t& attributes);
    uint16_t setAttributes(std::string_view path, uint8_t attributes);

    // Directories. Drive 0 = current, 1 = A, 2 = B, ... Paths come without drive and leading backslash.
    char currentDrive() const; // 'A'..'Z'
    uint16_t selectDrive(char drive);
    uint16_t getCurrentDirectory(uint8_t drive, std::string& path) const;
    uint16_t changeDirectory(std::string_view path);
    uint16_t makeDirectory(std::string_view path);
    uint16_t removeDirectory(std::string_view path);
    uint16_t freeSpace(uint8_t drive, uint64_t& bytes) const;

    // Find first/next: mask with * and ? (8.3 semantics: "*.*" matches everything, "*.DAT" the .DAT files);
    // attributes select hidden, system and directory entries besides normal files.
    uint16_t findFirst(std::string_view mask, uint8_t attributes, DosFindData& find);
    uint16_t findNext(DosFindData& find);

    // Date and time: host time plus an offset that setDate/setTime change; the host clock is never set.
    DosDate getDate() const;
    DosTime getTime() const;
    uint16_t setDate(DosDate date); // kDosInvalidFunction when the date does not exist
    uint16_t setTime(DosTime time);

    // The command line.
    int paramCount() const;
    std::string paramStr(int index) const; // 0 = program path; out of range = ""

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Free forms on the installed machine, for the program.
Dos& dos();

} // namespace pc

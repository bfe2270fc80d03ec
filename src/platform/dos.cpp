// DOS file, directory, search, date and time, command-line and printer services on host directories.
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/machine.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

constexpr int kHandleCount = 20;     // the process's handle table, standard devices included
constexpr int kFirstFileHandle = 5;  // 0..4 are the standard devices
// A printer handle that is not in raw mode stops its output at this byte (see write()).
constexpr uint8_t kEndOfOutput = 0x1A;
constexpr int64_t kUsPerSecond = 1'000'000;
constexpr int64_t kUsPerDay = 86'400 * kUsPerSecond;
// The timer ticks 18.2 times a second (91 ticks in 5 s), the rate at which the DOS clock advances.
constexpr int64_t kTicksPer5s = 91;
// Together with kTicksPer5s this rounds elapsed time down to whole ticks. For example, 1 s elapsed
// is 18.2 ticks, which is taken as 18 ticks, which is 18·5 000 000/91 = 989 010 µs.
constexpr int64_t kUsPer5s = 5 * kUsPerSecond;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counting the year from March puts the leap day at the end of the year, so the day-of-year
    // formula needs no leap test. For example, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306,
    // doe 135 080, and 4·146 097 + 135 080 − 719 468 = 0.
    y -= m <= 2;
    // An era is 400 years of 146 097 days. Subtracting 399 makes the division round down for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Inverse of daysFromCivil: day 0 gives 1970-01-01.
void civilFromDays(int64_t z, int& year, unsigned& month, unsigned& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // The computed year begins in March, so January and February belong to the next calendar year.
    year = int(int64_t(yoe) + era * 400 + (month <= 2));
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(int y, unsigned m)
{
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Rounds toward minus infinity, unlike "/". For example, floorDiv(−1, 1 000 000) is −1 where −1/1
// 000 000 is 0, so a time just before day 0 falls on the previous day.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 2026-01-05 09:00:00, where a virtual clock starts.
constexpr int64_t kVirtualEpoch = daysFromCivil(2026, 1, 5) * 86'400 + 9 * 3600;

// ASCII letters only; the result does not depend on the locale.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

// Characters DOS accepts in a name: printable ASCII except the separators and wildcards.
bool isNameChar(unsigned char c) { return c > 0x20 && c < 0x7F && !std::strchr("\"*+,./:;<=>?[\\]|", c); }

enum class DeviceName { none, lpt1, lpt2, lpt3, other };

// DOS finds a device by the name part alone, whatever the extension, with or without a closing colon.
DeviceName deviceOf(std::string_view component)
{
    // For example, "prn.txt:" loses the colon, then the extension, and is found as PRN, that is
    // LPT1.
    std::string u = upper(component);
    if (!u.empty() && u.back() == ':') u.pop_back();
    u = u.substr(0, u.find('.'));
    if (u == "PRN" || u == "LPT1") return DeviceName::lpt1;
    if (u == "LPT2") return DeviceName::lpt2;
    if (u == "LPT3") return DeviceName::lpt3;
    static constexpr const char* kOthers[] = {"CON", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "CLOCK$"};
    for (const char* o : kOthers)
        if (u == o) return DeviceName::other;
    return DeviceName::none;
}

// The printer a device name stands for (0 = LPT1), -1 for any other name.
int printerIndex(DeviceName device)
{
    switch (device) {
    case DeviceName::lpt1: return 0;
    case DeviceName::lpt2: return 1;
    case DeviceName::lpt3: return 2;
    case DeviceName::none:
    case DeviceName::other: break;
    }
    return -1;
}

// The stored 8.3 form of a name as given: upper case, name part cut to 8 and extension to 3 characters.
// Wildcards pass only in a mask.
bool storedName(std::string_view given, bool mask, std::string& out)
{
    // The name part runs to the first dot, and a second dot makes the name invalid. For example,
    // "readme.text" is stored as "README.TEX", "A." as "A", and ".." fails on its empty name part.
    size_t dot = given.find('.');
    std::string_view base = given.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : given.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string_view::npos) return false;
    for (std::string_view part : {base, ext})
        for (unsigned char c : part)
            if (!isNameChar(c) && !(mask && (c == '*' || c == '?'))) return false;
    out = upper(base.substr(0, 8));
    if (!ext.empty()) out += "." + upper(ext.substr(0, 3));
    return true;
}

// A host entry is visible to DOS when its name already is a stored 8.3 name in some letter case.
bool visibleHostName(const std::string& host)
{
    std::string n;
    // For example, "ReadMe.txt" is visible as README.TXT. "readme.text" is not, because its stored
    // form README.TEX differs from the host name. "prn" is not visible because it is a device
    // name.
    return storedName(host, false, n) && n == upper(host) && deviceOf(host) == DeviceName::none;
}

// The 11-character directory form of a name or mask: name part padded to 8, extension to 3, a star
// filling the rest of its part with "?".
std::string directoryForm(std::string_view name)
{
    // The two dot entries are padded as they stand, since storedName() rejects them.
    if (name == "." || name == "..") return std::string(name) + std::string(11 - name.size(), ' ');
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    std::string form;
    auto add = [&form](std::string_view part, size_t width) {
        size_t start = form.size();
        for (char c : part) {
            // Stops a part longer than its field, so each part fills exactly its width.
            if (form.size() - start == width) break;
            if (c == '*') {
                form.append(width - (form.size() - start), '?');
                break;
            }
            form += c;
        }
        form.append(width - (form.size() - start), ' ');
    };
    add(base, 8);
    add(ext, 3);
    return form;
}

// A "?" in the mask also matches the space padding. For example, mask "A?" matches "A" as well as
// "AB".
bool formMatches(const std::string& mask, const std::string& name)
{
    for (size_t i = 0; i < 11; ++i)
        if (mask[i] != '?' && mask[i] != name[i]) return false;
    return true;
}

enum class Found { none, visible, hidden };

// The host entry of dir whose DOS name is name. Where letter case makes several, the one spelt in upper
// case wins, else the first in byte order. A host entry carrying the name that DOS may not see (a symbolic
// link, a device node) is reported as hidden, so that nothing is created over it.
Found findEntry(const fs::path& dir, const std::string& name, std::string& host, bool& isDir)
{
    // The whole directory is read, because the host may spell the name in any letter case.
    DIR* d = ::opendir(dir.c_str());
    if (!d) return Found::none;
    Found result = Found::none;
    while (dirent* de = ::readdir(d)) {
        std::string h = de->d_name;
        if (h == "." || h == ".." || upper(h) != name) continue;
        struct stat st {};
        // Takes the entry's own status without following a link, so a symbolic link is seen as a
        // link and counts as hidden.
        if (::fstatat(::dirfd(d), de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        bool visible = (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && visibleHostName(h);
        if (!visible) {
            if (result == Found::none) result = Found::hidden;
            continue;
        }
        // The first visible match is taken. The upper-case spelling then always replaces it.
        // Otherwise an entry earlier in byte order replaces it, unless the upper-case spelling is
        // already held. For example, "readme.txt" and "ReadMe.txt" resolve to "ReadMe.txt", and
        // "README.TXT" beats both.
        if (result != Found::visible || h == name || (host != name && h < host)) {
            host = h;
            isDir = S_ISDIR(st.st_mode);
            result = Found::visible;
        }
    }
    ::closedir(d);
    return result;
}

// Hours go in bits 15–11, minutes in bits 10–5, and seconds halved in bits 4–0. For example,
// 09:30:15 packs to 9<<11 | 30<<5 | 7 = 19 399.
uint16_t packTime(int hour, int minute, int second) { return uint16_t(hour << 11 | minute << 5 | second / 2); }
// Years since 1980 go in bits 15–9, the month in bits 8–5 and the day in bits 4–0. For example,
// 2026-01-05 packs to 46<<9 | 1<<5 | 5 = 23 589.
uint16_t packDate(int year, int month, int day) { return uint16_t((year - 1980) << 9 | month << 5 | day); }

DosFileTime stampOfHostTime(time_t t)
{
    struct tm tm {};
    ::localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    // Seven bits of years reach only 1980…2107, so a host time outside that range is clamped to
    // the first or last stamp.
    if (year < 1980) return {packTime(0, 0, 0), packDate(1980, 1, 1)};
    if (year > 2107) return {packTime(23, 59, 58), packDate(2107, 12, 31)};
    return {packTime(tm.tm_hour, tm.tm_min, tm.tm_sec), packDate(year, tm.tm_mon + 1, tm.tm_mday)};
}

time_t hostTimeOfStamp(DosFileTime stamp)
{
    struct tm tm {};
    // tm_year counts from 1900 and the stamp's year from 1980, hence the 80.
    tm.tm_year = (stamp.date >> 9) + 80;
    tm.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
    tm.tm_mday = stamp.date & 0x1F;
    tm.tm_hour = stamp.time >> 11;
    tm.tm_min = (stamp.time >> 5) & 0x3F;
    tm.tm_sec = (stamp.time & 0x1F) * 2;
    // The stamp is local time. A value of −1 lets mktime decide whether daylight saving applies.
    tm.tm_isdst = -1;
    return ::mktime(&tm);
}

bool statNoFollow(const fs::path& p, struct stat& st) { return ::lstat(p.c_str(), &st) == 0; }

// Flushes a file (or a directory's entries) to disk; a file is opened without following a link. False
// only when the disk could not take the bytes: a file system without the call is not a failure.
bool syncFile(const fs::path& p, bool directory = false)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : O_NOFOLLOW | O_NONBLOCK));
    if (fd < 0) return true; // what the rename finds tells
    // Only errors that mean the bytes did not reach the disk count as a failure. An error such as
    // a file system without fsync support counts as success.
    const bool synced = ::fsync(fd) == 0 || (errno != EIO && errno != ENOSPC && errno != EDQUOT);
    ::close(fd);
    return synced;
}

// Only the owner's write bit decides, as it does for the read-only attribute.
bool hostReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

} // namespace

// A DOS path resolved down to the directory that holds its last component.
struct DosLocation {
    int drive = 0;                      // 0 = A
    std::vector<std::string> dosDirs;   // stored names from the root
    fs::path hostDir;                   // the host directory they lead to
    std::string last;                   // the last component as given; empty after a closing "\"
};

enum class HandleKind { closed, console, aux, printer, file };

struct DosHandle {
    HandleKind kind = HandleKind::closed;
    int fd = -1;                        // host descriptor of a file
    DosOpenMode mode = DosOpenMode::read;
    int printer = 0;                    // 0..2 for LPT1..LPT3
    bool raw = false;                   // a device in raw mode passes 1Ah
    bool written = false;               // stamped at close unless stamped is set
    bool stamped = false;               // setFileTime gave the file its stamp
    int drive = 0;                      // drive of a file, for the device information
};

struct DriveState {
    bool mapped = false;
    fs::path root;                      // host directory behind the drive
    std::vector<std::string> current;   // stored names of the current directory from the root
};

struct Dos::Impl {
    explicit Impl(Clock& c) : clock(c) {}

    Clock& clock;
    std::array<DriveState, 26> drives{};
    // Drive C is current until setCurrentDrive() or selectDrive() changes it.
    int currentDrive = 2;               // C
    std::array<PrinterSink, 3> printers{};
    std::array<PrinterJobEnd, 3> printerJobEnds{};
    std::array<DosHandle, kHandleCount> handles{};
    std::string programPath;
    std::vector<std::string> parameters;
    // localNowUs() reads anchorLocalUs plus the whole ticks since anchorClockUs. epochUs only
    // serves setEpochUs() and clockOffsetSeconds() in working out how far the program has moved
    // the clock.
    int64_t epochUs = 0;                // local wall time when the clock stood at 0
    int64_t anchorLocalUs = 0;          // local wall time of the last setting (or the epoch)
    int64_t anchorClockUs = 0;          // clock reading at that setting
    DosFaults faults;                   // what a test injects
    fs::path readOnlyHostDir;           // the host directory of faults.readOnlyDirectory; empty for none
    bool counting = false;              // setFaults was called: file calls are counted (never in a plain run)
    std::vector<DosCall> fileCalls;     // the counted file calls since the faults were set
    std::array<int, 5> callsOfKind{};   // of them, per DosCall
    // Keeps growing across createUnique() calls, so no name is tried twice within one process.
    uint32_t uniqueNames = 0;           // names createUnique has tried

    // Counts a file call; true when the injected fault fails it.
    bool injectedFault(DosCall call);
    bool readOnly(const fs::path& hostDir) const { return !readOnlyHostDir.empty() && hostDir == readOnlyHostDir; }

    uint16_t resolve(std::string_view path, bool wholeIsDirectory, DosLocation& loc) const;
    bool walk(DosLocation& loc) const;
    uint16_t existing(const DosLocation& loc, std::string& host, bool& isDir) const;
    DosHandle* handle(uint16_t h);
    int freeHandle() const;
    uint16_t openDevice(DeviceName device, DosOpenMode mode, uint16_t& handle);
    int64_t localNowUs() const;
    void setLocalNowUs(int64_t us);
};

uint16_t Dos::Impl::resolve(std::string_view path, bool wholeIsDirectory, DosLocation& loc) const
{
    loc = DosLocation{};
    int drive = currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = upper(path.substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') return kDosPathNotFound;
        drive = letter - 'A';
        path.remove_prefix(2);
    }
    if (!drives[drive].mapped) return kDosPathNotFound;
    loc.drive = drive;

    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    bool absolute = parts.size() > 1 && parts.front().empty();
    if (absolute) parts.erase(parts.begin());
    if (!wholeIsDirectory) {
        loc.last = std::string(parts.back());
        parts.pop_back();
    } else if (parts.size() > 1 && parts.back().empty()) {
        parts.pop_back(); // "DATA\" names the directory DATA
    }
    if (!absolute) loc.dosDirs = drives[drive].current;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view p = parts[i];
        if (p.empty()) {
            if (i == 0 && parts.size() == 1) break; // the drive's current directory itself
            return kDosPathNotFound;
        }
        if (p == ".") continue;
        if (p == "..") {
            if (loc.dosDirs.empty()) return kDosPathNotFound; // DOS has no parent of the root
            loc.dosDirs.pop_back();
            continue;
        }
        std::string n;
        if (deviceOf(p) != DeviceName::none || !storedName(p, false, n)) return kDosPathNotFound;
        loc.dosDirs.push_back(n);
    }
    return walk(loc) ? kDosOk : kDosPathNotFound;
}

// Finds the host directory of loc.dosDirs one level at a time, through visible directories only, so that
// neither a symbolic link nor a host name DOS cannot spell leads anywhere.
bool Dos::Impl::walk(DosLocation& loc) const
{
    loc.hostDir = drives[loc.drive].root;
    for (const std::string& n : loc.dosDirs) {
        std::string host;
        bool isDir = false;
        if (findEntry(loc.hostDir, n, host, isDir) != Found::visible || !isDir) return false;
        loc.hostDir /= host;
    }
    return true;
}

uint16_t Dos::Impl::existing(const DosLocation& loc, std::string& host, bool& isDir) const
{
    std::string n;
    if (deviceOf(loc.last) != DeviceName::none || !storedName(loc.last, false, n)) return kDosFileNotFound;
    return findEntry(loc.hostDir, n, host, isDir) == Found::visible ? kDosOk : kDosFileNotFound;
}

bool Dos::Impl::injectedFault(DosCall call)
{
    if (!counting) return false;
    fileCalls.push_back(call);
    // Each kind is counted from zero, so faults.nth 1 with DosCall::write fails the second counted
    // write after setFaults().
    const int nth = callsOfKind[size_t(call)]++;
    return faults.failing && faults.call == call && faults.nth == nth;
}

DosHandle* Dos::Impl::handle(uint16_t h)
{
    // Covers out-of-range numbers as well as closed slots, so callers need test only for null.
    if (h >= kHandleCount || handles[h].kind == HandleKind::closed) return nullptr;
    return &handles[h];
}

int Dos::Impl::freeHandle() const
{
    // Handles 0–4 are never handed out, even after close().
    for (int h = kFirstFileHandle; h < kHandleCount; ++h)
        if (handles[h].kind == HandleKind::closed) return h;
    return -1;
}

uint16_t Dos::Impl::openDevice(DeviceName device, DosOpenMode mode, uint16_t& h)
{
    int slot = freeHandle();
    if (slot < 0) return kDosTooManyOpenFiles;
    DosHandle& d = handles[slot];
    d = DosHandle{};
    d.kind = HandleKind::printer;
    d.mode = mode;
    // A name that is not a printer would give −1, which is taken as LPT1.
    d.printer = std::max(printerIndex(device), 0);
    h = uint16_t(slot);
    return kDosOk;
}

int64_t Dos::Impl::localNowUs() const
{
    int64_t elapsed = int64_t(clock.nowUs()) - anchorClockUs;
    // Whole ticks since the anchor, rounded down. Right after setLocalNowUs() the elapsed time is
    // 0, so the time that was set reads back exactly.
    int64_t ticks = floorDiv(elapsed * kTicksPer5s, kUsPer5s);
    return anchorLocalUs + floorDiv(ticks * kUsPer5s, kTicksPer5s);
}

// Later readings advance from this point in whole ticks.
void Dos::Impl::setLocalNowUs(int64_t us)
{
    anchorLocalUs = us;
    anchorClockUs = int64_t(clock.nowUs());
}

Dos::Dos(Clock& clock) : impl_(std::make_unique<Impl>(clock))
{
    // Handles 0–2 are console, 3 is the serial line and 4 is the printer, which is LPT1 by the
    // default printer index 0.
    impl_->handles[0].kind = HandleKind::console;
    impl_->handles[1].kind = HandleKind::console;
    impl_->handles[2].kind = HandleKind::console;
    impl_->handles[3].kind = HandleKind::aux;
    impl_->handles[4].kind = HandleKind::printer;
    impl_->handles[4].mode = DosOpenMode::readWrite;
    // A virtual clock always starts at the same local time, so runs repeat. A real clock starts at
    // the host's local time.
    setEpoch(clock.isVirtual() ? kVirtualEpoch : hostLocalTime());
}

Dos::~Dos()
{
    // The printers' hosts may be gone by now; they end their own last jobs.
    impl_->printerJobEnds = {};
    for (int h = kFirstFileHandle; h < kHandleCount; ++h)
        if (impl_->handles[h].kind != HandleKind::closed) close(uint16_t(h));
}

void Dos::mapDrive(char drive, std::filesystem::path hostRoot)
{
    // The drive letter may be given in either case. Anything outside A–Z is ignored.
    int d = upper(std::string(1, drive))[0] - 'A';
    if (d < 0 || d >= 26) return;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::absolute(hostRoot, ec), ec);
    // The current directory of a newly mapped drive is its root. The given path is kept as it
    // stands when resolving reports an error.
    impl_->drives[d] = DriveState{true, ec ? hostRoot : root, {}};
}

void Dos::setCurrentDrive(char drive)
{
    int d = upper(std::string(1, drive))[0] - 'A';
    // Unlike selectDrive(), this accepts a drive that is not mapped.
    if (d >= 0 && d < 26) impl_->currentDrive = d;
}

void Dos::setPrinter(std::string_view device, PrinterSink sink)
{
    // The device is parsed as a DOS name, so "PRN", "lpt1" and "LPT1:" all set printer 0. Any
    // other name is ignored.
    if (const int p = printerIndex(deviceOf(device)); p >= 0) impl_->printers[size_t(p)] = std::move(sink);
}

void Dos::setPrinterJobEnd(std::string_view device, PrinterJobEnd jobEnd)
{
    if (const int p = printerIndex(deviceOf(device)); p >= 0) impl_->printerJobEnds[size_t(p)] = std::move(jobEnd);
}

void Dos::setCommandLine(std::string programPath, std::vector<std::string> parameters)
{
    impl_->programPath = std::move(programPath);
    impl_->parameters = std::move(parameters);
}

void Dos::setEpoch(int64_t localSeconds) { setEpochUs(localSeconds * kUsPerSecond); }

void Dos::setEpochUs(int64_t localUs)
{
    // The offset is how far the program has moved the clock with setDate() or setTime(), and it
    // survives the change of epoch. For example, epoch 0 with the clock set 10 s ahead at reading
    // 0 gives offset 10 s. Moving the epoch to 100 s then gives anchorLocalUs 110 s.
    int64_t offset = impl_->anchorLocalUs - impl_->anchorClockUs - impl_->epochUs;
    impl_->epochUs = localUs;
    impl_->anchorLocalUs = impl_->epochUs + impl_->anchorClockUs + offset;
}

int64_t Dos::hostLocalTime() { return floorDiv(hostLocalTimeUs(), kUsPerSecond); }

int64_t Dos::hostLocalTimeUs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm {};
    ::localtime_r(&now.tv_sec, &tm);
    // The local broken-down time is folded into seconds as if it were UTC, so the result counts
    // local wall time on the same day scale that getDate() uses.
    const int64_t seconds = daysFromCivil(tm.tm_year + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday)) * 86'400 +
                            tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return seconds * kUsPerSecond + now.tv_nsec / 1000;
}

int64_t Dos::clockOffsetSeconds() const
{
    // Rounds to the nearest second by adding half a second before flooring. For example, an offset
    // of 1.6 s gives floor(2.1) = 2.
    return floorDiv(impl_->anchorLocalUs - impl_->anchorClockUs - impl_->epochUs + kUsPerSecond / 2, kUsPerSecond);
}

void Dos::setFaults(DosFaults faults)
{
    impl_->readOnlyHostDir.clear();
    if (!faults.readOnlyDirectory.empty()) {
        DosLocation loc;
        // The directory is resolved once, here. If it does not resolve, no directory is treated as
        // read-only.
        if (impl_->resolve(faults.readOnlyDirectory, true, loc) == kDosOk) impl_->readOnlyHostDir = loc.hostDir;
    }
    impl_->faults = std::move(faults);
    // From now on every counted file call is recorded, and the per-kind counters start from zero.
    impl_->counting = true;
    impl_->fileCalls.clear();
    impl_->callsOfKind = {};
}

const std::vector<DosCall>& Dos::fileCalls() const { return impl_->fileCalls; }

std::filesystem::path Dos::hostPath(std::string_view dosPath) const
{
    DosLocation loc;
    // With no separator or colon, npos + 1 is 0 and the whole path is the tail.
    std::string_view tail = dosPath.substr(dosPath.find_last_of("\\/:") + 1);
    bool dirOnly = tail.empty() || tail == "." || tail == "..";
    if (impl_->resolve(dosPath, dirOnly, loc) != kDosOk) return {};
    if (dirOnly) return loc.hostDir;
    std::string host, n;
    bool isDir = false;
    if (deviceOf(loc.last) != DeviceName::none || !storedName(loc.last, false, n)) return {};
    switch (findEntry(loc.hostDir, n, host, isDir)) {
    case Found::visible: return loc.hostDir / host;
    // Where nothing exists yet, this is the path create() would make: the stored upper-case name.
    case Found::none: return loc.hostDir / n;
    // Names that DOS cannot see give an empty path, as do device names and invalid names.
    case Found::hidden: return {};
    }
    return {};
}

uint16_t Dos::create(std::string_view path, uint8_t attributes, uint16_t& handle)
{
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, false, loc)) return r;
    DeviceName device = deviceOf(loc.last);
    if (device == DeviceName::lpt1 || device == DeviceName::lpt2 || device == DeviceName::lpt3)
        return impl_->openDevice(device, DosOpenMode::readWrite, handle);
    std::string n;
    // Other device names are refused, as are invalid names.
    if (device != DeviceName::none || !storedName(loc.last, false, n)) return kDosPathNotFound;
    int slot = impl_->freeHandle();
    // A full handle table is reported before the call is counted, so an injected fault then hits a
    // later create.
    if (slot < 0) return kDosTooManyOpenFiles;
    // The call is counted even when the directory is read-only.
    if (impl_->injectedFault(DosCall::create) || impl_->readOnly(loc.hostDir)) return kDosAccessDenied;

    std::string host;
    bool isDir = false;
    int fd = -1;
    switch (findEntry(loc.hostDir, n, host, isDir)) {
    // A link or device node with that name is neither opened nor overwritten.
    case Found::hidden: return kDosAccessDenied;
    case Found::visible: {
        struct stat st {};
        if (isDir || !statNoFollow(loc.hostDir / host, st) || hostReadOnly(st)) return kDosAccessDenied;
        // O_NOFOLLOW refuses a link put in the file's place since findEntry() looked.
        fd = ::open((loc.hostDir / host).c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        break;
    }
    case Found::none:
        // O_EXCL fails if the name appeared since the look, and that is reported as access denied.
        fd = ::open((loc.hostDir / n).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        break;
    }
    if (fd < 0) return kDosAccessDenied;
    // The attribute is applied after opening, so this handle can still write. All write bits are
    // cleared.
    if (attributes & kAttrReadOnly) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    DosHandle& d = impl_->handles[slot];
    d = DosHandle{};
    d.kind = HandleKind::file;
    d.fd = fd;
    d.mode = DosOpenMode::readWrite;
    d.written = true; // created or truncated: a changed file
    d.drive = loc.drive;
    handle = uint16_t(slot);
    return kDosOk;
}

uint16_t Dos::createUnique(std::string_view directory, uint8_t attributes, uint16_t& handle, std::string& path)
{
    // The names of one process follow one another from a start of its own; create() makes a file only
    // where none is (O_EXCL), so another process on the same directory never gets the same file.
    const uint32_t start = uint32_t(::getpid()) * 2654435761u;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char name[16];
        // Eight upper-case hex digits are already a stored name, so findEntry() can look them up
        // as they stand.
        std::snprintf(name, sizeof name, "%08X.$$$", start + 0x9E3779B9u * impl_->uniqueNames++);
        path = std::string(directory) + name;
        DosLocation loc;
        // A directory that does not resolve ends the search at once with that error.
        if (uint16_t r = impl_->resolve(path, false, loc)) return r;
        std::string host;
        bool isDir = false;
        if (findEntry(loc.hostDir, name, host, isDir) != Found::none) continue;
        const uint16_t r = create(path, attributes, handle);
        // Made by someone else between the look and the creation: the next name.
        if (r == kDosAccessDenied && findEntry(loc.hostDir, name, host, isDir) != Found::none) continue;
        return r;
    }
    // All 64 names were taken or raced.
    return kDosAccessDenied;
}

uint16_t Dos::open(std::string_view path, DosOpenMode mode, uint16_t& handle)
{
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, false, loc)) return r;
    DeviceName device = deviceOf(loc.last);
    if (device == DeviceName::lpt1 || device == DeviceName::lpt2 || device == DeviceName::lpt3)
        return impl_->openDevice(device, mode, handle);
    std::string host;
    bool isDir = false;
    if (uint16_t r = impl_->existing(loc, host, isDir)) return r;
    if (isDir) return kDosAccessDenied;
    int slot = impl_->freeHandle();
    if (slot < 0) return kDosTooManyOpenFiles;
    struct stat st {};
    if (!statNoFollow(loc.hostDir / host, st)) return kDosFileNotFound;
    // Only a mode that writes is refused for a read-only host file or the injected read-only
    // directory. Opening does not count as a file call.
    if (mode != DosOpenMode::read && (hostReadOnly(st) || impl_->readOnly(loc.hostDir))) return kDosAccessDenied;
    int flags = O_NOFOLLOW | O_CLOEXEC;
    switch (mode) {
    case DosOpenMode::read: flags |= O_RDONLY; break;
    case DosOpenMode::write: flags |= O_WRONLY; break;
    case DosOpenMode::readWrite: flags |= O_RDWR; break;
    }
    int fd = ::open((loc.hostDir / host).c_str(), flags);
    // ELOOP means a link was put in place since the look, and ENOENT means the file vanished. Both
    // read as the file not found.
    if (fd < 0) return errno == ELOOP || errno == ENOENT ? kDosFileNotFound : kDosAccessDenied;
    DosHandle& d = impl_->handles[slot];
    d = DosHandle{};
    d.kind = HandleKind::file;
    d.fd = fd;
    d.mode = mode;
    d.drive = loc.drive;
    handle = uint16_t(slot);
    return kDosOk;
}

uint16_t Dos::read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done)
{
    done = 0;
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    switch (d->kind) {
    case HandleKind::closed: return kDosInvalidHandle;
    case HandleKind::console:
    case HandleKind::aux:
    case HandleKind::printer: return kDosOk; // nothing to read: the end of the input
    case HandleKind::file: break;
    }
    if (d->mode == DosOpenMode::write) return kDosAccessDenied;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // Reads until count bytes have arrived or the end of the file is reached, retrying interrupted
    // reads. A short count therefore means end of file.
    while (done < count) {
        ssize_t n = ::read(d->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return kDosReadFault;
        if (n == 0) break;
        done = uint16_t(done + n);
    }
    return kDosOk;
}

uint16_t Dos::write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done)
{
    done = 0;
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    // Output is work: a program writing between its polls is not idling.
    noteActivity();
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    switch (d->kind) {
    case HandleKind::closed: return kDosInvalidHandle;
    case HandleKind::console:
    case HandleKind::aux: done = count; return kDosOk; // no console or serial line behind them
    case HandleKind::printer: {
        if (d->mode == DosOpenMode::read) return kDosAccessDenied;
        const PrinterSink& sink = impl_->printers[d->printer];
        if (!sink) return kDosWriteFault;
        uint16_t n = count;
        // Outside raw mode, output ends before 1Ah. For example, "AB\x1ACD" sends 2 bytes and
        // reports done = 2. With n = 0 the sink is not called.
        if (!d->raw)
            n = uint16_t(std::find(bytes, bytes + count, kEndOfOutput) - bytes);
        if (n > 0 && !sink(bytes, n)) return kDosWriteFault;
        done = n;
        return kDosOk;
    }
    case HandleKind::file: break;
    }
    if (d->mode == DosOpenMode::read) return kDosAccessDenied;
    if (impl_->injectedFault(DosCall::write)) return kDosWriteFault;
    d->written = true;
    // A zero-byte write cuts the file at the current position. For example, after seeking to 10 in
    // a file of 100 bytes, the file becomes 10 bytes long.
    if (count == 0) {
        off_t at = ::lseek(d->fd, 0, SEEK_CUR);
        return at >= 0 && ::ftruncate(d->fd, at) == 0 ? kDosOk : kDosWriteFault;
    }
    // An injected full disk takes only as many new bytes as it has left.
    uint16_t fits = count;
    uint64_t growth = 0;
    if (impl_->faults.freeBytes != UINT64_MAX) {
        struct stat st {};
        const off_t at = ::lseek(d->fd, 0, SEEK_CUR);
        const uint64_t size = at >= 0 && ::fstat(d->fd, &st) == 0 ? uint64_t(st.st_size) : 0;
        // Growth counts only the bytes beyond the current size. For example, at 90 in a 100-byte
        // file, 30 bytes end at 120 and grow the file by 20. With 5 bytes free, fits is 30 − 15 =
        // 15: 10 bytes overwritten and 5 new.
        const uint64_t end = uint64_t(std::max<off_t>(at, 0)) + count;
        growth = end > size ? end - size : 0;
        if (growth > impl_->faults.freeBytes) {
            fits = uint16_t(count - std::min<uint64_t>(count, growth - impl_->faults.freeBytes));
            growth = impl_->faults.freeBytes;
        }
    }
    while (done < fits) {
        ssize_t n = ::write(d->fd, bytes + done, fits - done);
        if (n < 0 && errno == EINTR) continue;
        // The call still succeeds, with done short of count.
        if (n < 0 && errno == ENOSPC) break; // a full disk: DOS reports the bytes that fitted
        if (n < 0) return kDosWriteFault;
        done = uint16_t(done + n);
    }
    // The injected free space shrinks by the growth counted above, never below zero.
    if (impl_->faults.freeBytes != UINT64_MAX) impl_->faults.freeBytes -= std::min(growth, impl_->faults.freeBytes);
    return kDosOk;
}

uint16_t Dos::seek(uint16_t handle, int32_t offset, DosSeekFrom from, uint32_t& position)
{
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    if (d->kind != HandleKind::file) {
        // Devices have no position; every seek on them succeeds at 0.
        position = 0;
        return kDosOk;
    }
    int64_t base = 0;
    switch (from) {
    case DosSeekFrom::start: base = 0; break;
    case DosSeekFrom::current: base = ::lseek(d->fd, 0, SEEK_CUR); break;
    case DosSeekFrom::end: {
        struct stat st {};
        base = ::fstat(d->fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    }
    // A failed lseek or fstat leaves the base negative.
    if (base < 0) return kDosInvalidHandle;
    int64_t target = base + offset;
    // The target must lie within 0 … 4 GiB − 1. For example, from the end of a 1000-byte file,
    // offset −10 gives 990 and −1001 is refused.
    if (target < 0 || target > 0xFFFFFFFFll) return kDosInvalidFunction;
    if (::lseek(d->fd, off_t(target), SEEK_SET) < 0) return kDosInvalidFunction;
    position = uint32_t(target);
    return kDosOk;
}

uint16_t Dos::close(uint16_t handle)
{
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    if (d->kind != HandleKind::file) {
        // The standard handles 0–4 stay open. Closing them succeeds and changes nothing.
        if (handle >= kFirstFileHandle) {
            const bool printerJob = d->kind == HandleKind::printer && d->mode != DosOpenMode::read;
            const int printer = d->printer;
            *d = DosHandle{};
            // The slot is already free when the job-end callback runs. A handle opened only for
            // reading ends no job.
            if (printerJob && impl_->printerJobEnds[size_t(printer)]) impl_->printerJobEnds[size_t(printer)]();
        }
        return kDosOk;
    }
    // Only a handle that could write meets the injected close fault.
    if (d->mode != DosOpenMode::read && impl_->injectedFault(DosCall::close)) {
        // The handle is gone either way; what it wrote is not known to have reached the disk.
        ::close(d->fd);
        *d = DosHandle{};
        return kDosWriteFault;
    }
    // The file is stamped with the DOS clock, not the host's, so a virtual run dates files from
    // its epoch. Going through the packed form rounds the seconds down to even. For example,
    // 09:00:03 gives 09:00:02.
    if (d->written && !d->stamped) {
        DosDate date = getDate();
        DosTime time = getTime();
        time_t t = hostTimeOfStamp({packTime(time.hour, time.minute, time.second),
                                    packDate(date.year, date.month, date.day)});
        struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
        ::futimens(d->fd, times);
    }
    ::close(d->fd);
    *d = DosHandle{};
    return kDosOk;
}

uint16_t Dos::fileSize(uint16_t handle, uint32_t& size)
{
    size = 0;
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    if (d->kind != HandleKind::file) return kDosOk;
    struct stat st {};
    if (::fstat(d->fd, &st) != 0) return kDosInvalidHandle;
    // Sizes beyond 32 bits are clamped to 0xFFFFFFFF.
    size = uint32_t(std::min<int64_t>(st.st_size, 0xFFFFFFFFll));
    return kDosOk;
}

uint16_t Dos::getFileTime(uint16_t handle, DosFileTime& stamp)
{
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    if (d->kind != HandleKind::file) {
        DosDate date = getDate();
        DosTime time = getTime();
        // A device reports the current DOS date and time as its stamp.
        stamp = {packTime(time.hour, time.minute, time.second), packDate(date.year, date.month, date.day)};
        return kDosOk;
    }
    struct stat st {};
    if (::fstat(d->fd, &st) != 0) return kDosInvalidHandle;
    stamp = stampOfHostTime(st.st_mtime);
    return kDosOk;
}

uint16_t Dos::setFileTime(uint16_t handle, DosFileTime stamp)
{
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    if (d->kind != HandleKind::file) return kDosOk;
    struct timespec times[2] = {{0, UTIME_OMIT}, {hostTimeOfStamp(stamp), 0}};
    if (::futimens(d->fd, times) != 0) return kDosAccessDenied;
    // Makes close() keep this stamp instead of overwriting it with the close time.
    d->stamped = true;
    return kDosOk;
}

uint16_t Dos::getDeviceInfo(uint16_t handle, uint16_t& info)
{
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    switch (d->kind) {
    case HandleKind::closed: return kDosInvalidHandle;
    case HandleKind::console: info = kDevIsDevice | 0x03; break; // standard input and output
    case HandleKind::aux:
    case HandleKind::printer: info = kDevIsDevice; break;
    // For a file, the low bits hold the drive (0 = A), and 40h is set while the file has not been
    // written. The raw bit never applies to a file.
    case HandleKind::file: info = uint16_t(d->drive | (d->written ? 0 : 0x40)); return kDosOk;
    }
    if (d->raw) info |= kDevRaw;
    return kDosOk;
}

uint16_t Dos::setDeviceInfo(uint16_t handle, uint16_t info)
{
    DosHandle* d = impl_->handle(handle);
    if (!d) return kDosInvalidHandle;
    if (d->kind == HandleKind::file) return kDosInvalidFunction;
    // Only the raw bit is taken from info; the other bits are ignored.
    d->raw = (info & kDevRaw) != 0;
    return kDosOk;
}

uint16_t Dos::erase(std::string_view path)
{
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, false, loc)) return r;
    switch (deviceOf(loc.last)) {
    case DeviceName::lpt1:
    case DeviceName::lpt2:
    // A printer cannot be erased. Any other device name reads as not found.
    case DeviceName::lpt3: return kDosAccessDenied;
    case DeviceName::other: return kDosFileNotFound;
    case DeviceName::none: break;
    }
    std::string host;
    bool isDir = false;
    if (uint16_t r = impl_->existing(loc, host, isDir)) return r;
    struct stat st {};
    // A directory or a read-only host file is refused before the call is counted.
    if (isDir || !statNoFollow(loc.hostDir / host, st) || hostReadOnly(st)) return kDosAccessDenied;
    if (impl_->injectedFault(DosCall::erase) || impl_->readOnly(loc.hostDir)) return kDosAccessDenied;
    return ::unlink((loc.hostDir / host).c_str()) == 0 ? kDosOk : kDosAccessDenied;
}

uint16_t Dos::rename(std::string_view from, std::string_view to)
{
    DosLocation src, dst;
    if (uint16_t r = impl_->resolve(from, false, src)) return r;
    if (uint16_t r = impl_->resolve(to, false, dst)) return r;
    if (src.drive != dst.drive) return kDosNotSameDevice;
    DeviceName device = deviceOf(src.last);
    if (device == DeviceName::lpt1 || device == DeviceName::lpt2 || device == DeviceName::lpt3)
        return kDosAccessDenied;
    std::string host;
    bool isDir = false;
    if (uint16_t r = impl_->existing(src, host, isDir)) return r;
    if (deviceOf(dst.last) != DeviceName::none) return kDosAccessDenied;
    std::string n;
    if (!storedName(dst.last, false, n)) return kDosPathNotFound;
    if (isDir) {
        // A directory may be renamed only within its own parent.
        if (src.hostDir != dst.hostDir) return kDosAccessDenied;
        // Renaming the current directory or one above it would leave the drive without one.
        std::vector<std::string> moved = src.dosDirs;
        // A visible host name is already a stored name in some letter case, so upper() gives its
        // DOS form.
        moved.push_back(upper(host));
        const auto& cur = impl_->drives[src.drive].current;
        // For example, with the current directory DATA\OLD, renaming DATA is refused because
        // ["DATA"] is a prefix of ["DATA","OLD"].
        if (cur.size() >= moved.size() && std::equal(moved.begin(), moved.end(), cur.begin()))
            return kDosAccessDenied;
    }
    std::string other;
    bool otherIsDir = false;
    // Any entry with the new name blocks the rename, a hidden one included.
    if (findEntry(dst.hostDir, n, other, otherIsDir) != Found::none) return kDosAccessDenied;
    if (impl_->injectedFault(DosCall::rename) || impl_->readOnly(src.hostDir) || impl_->readOnly(dst.hostDir))
        return kDosAccessDenied;
    fs::path a = src.hostDir / host, b = dst.hostDir / n;
    // RENAME_NOREPLACE makes the host refuse the rename if the name has appeared since the look.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return kDosOk;
    // EINVAL or ENOSYS means the flag is not supported here; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) return kDosAccessDenied;
    // A file system without the no-replace flag: the target was found free just above.
    return ::rename(a.c_str(), b.c_str()) == 0 ? kDosOk : kDosAccessDenied;
}

uint16_t Dos::replace(std::string_view from, std::string_view to)
{
    DosLocation src, dst;
    if (uint16_t r = impl_->resolve(from, false, src)) return r;
    if (uint16_t r = impl_->resolve(to, false, dst)) return r;
    if (src.drive != dst.drive) return kDosNotSameDevice;
    if (deviceOf(src.last) != DeviceName::none) return kDosAccessDenied;
    std::string host;
    bool isDir = false;
    if (uint16_t r = impl_->existing(src, host, isDir)) return r;
    if (isDir) return kDosAccessDenied;
    if (deviceOf(dst.last) != DeviceName::none) return kDosAccessDenied;
    std::string n;
    if (!storedName(dst.last, false, n)) return kDosPathNotFound;
    std::string other;
    bool otherIsDir = false;
    fs::path target = dst.hostDir / n;
    // Unlike rename(), an existing visible file at the target is overwritten.
    switch (findEntry(dst.hostDir, n, other, otherIsDir)) {
    case Found::hidden: return kDosAccessDenied; // a link is replaced by nothing DOS writes, nor followed
    case Found::visible: {
        struct stat st {};
        if (otherIsDir || !statNoFollow(dst.hostDir / other, st) || hostReadOnly(st)) return kDosAccessDenied;
        // The file is replaced under its own host spelling, so no letter-case twin is left behind.
        target = dst.hostDir / other;
        break;
    }
    case Found::none: break;
    }
    if (impl_->injectedFault(DosCall::rename) || impl_->readOnly(src.hostDir) || impl_->readOnly(dst.hostDir))
        return kDosAccessDenied;
    // The new contents reach the disk before the name points at them, and the name after, so that a power
    // loss leaves the old file or the new one, never an empty one (atomic-save practice).
    const fs::path scratch = src.hostDir / host;
    if (!syncFile(scratch)) return kDosWriteFault;
    // rename(2) never follows a link at the target, should one have appeared since the look above.
    if (::rename(scratch.c_str(), target.c_str()) != 0) return kDosAccessDenied;
    // The rename has already happened, so a failed directory sync does not change the result.
    syncFile(dst.hostDir, true);
    return kDosOk;
}

uint16_t Dos::getAttributes(std::string_view path, uint8_t& attributes)
{
    attributes = 0;
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, false, loc)) return r;
    std::string host;
    bool isDir = false;
    if (uint16_t r = impl_->existing(loc, host, isDir)) return r;
    struct stat st {};
    if (!statNoFollow(loc.hostDir / host, st)) return kDosFileNotFound;
    // Only the directory and read-only attributes are reported. A device name fails earlier as not
    // found.
    attributes = isDir ? kAttrDirectory : hostReadOnly(st) ? kAttrReadOnly : 0;
    return kDosOk;
}

uint16_t Dos::setAttributes(std::string_view path, uint8_t attributes)
{
    // Bits other than these and read-only are ignored.
    if (attributes & (kAttrDirectory | kAttrVolume)) return kDosAccessDenied;
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, false, loc)) return r;
    std::string host;
    bool isDir = false;
    if (uint16_t r = impl_->existing(loc, host, isDir)) return r;
    if (isDir) return kDosOk; // a directory keeps its host permissions
    fs::path p = loc.hostDir / host;
    struct stat st {};
    if (!statNoFollow(p, st) || !S_ISREG(st.st_mode)) return kDosFileNotFound;
    // Setting read-only clears every write bit. Clearing it restores only the owner's write bit.
    mode_t mode = (attributes & kAttrReadOnly) ? st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)
                                               : st.st_mode | S_IWUSR;
    // The mask keeps only the permission bits of st_mode.
    return ::chmod(p.c_str(), mode & 07777) == 0 ? kDosOk : kDosAccessDenied;
}

char Dos::currentDrive() const { return char('A' + impl_->currentDrive); }

uint16_t Dos::selectDrive(char drive)
{
    int d = upper(std::string(1, drive))[0] - 'A';
    // Unlike setCurrentDrive(), only a mapped drive can be selected.
    if (d < 0 || d >= 26 || !impl_->drives[d].mapped) return kDosInvalidDrive;
    impl_->currentDrive = d;
    return kDosOk;
}

uint16_t Dos::getCurrentDirectory(uint8_t drive, std::string& path) const
{
    path.clear();
    // 0 means the current drive, 1 means A, and so on.
    int d = drive == 0 ? impl_->currentDrive : drive - 1;
    if (d < 0 || d >= 26 || !impl_->drives[d].mapped) return kDosInvalidDrive;
    // The path has no drive and no leading "\". For example, it reads "DATA\OLD", or is empty at
    // the root.
    for (const std::string& n : impl_->drives[d].current) {
        if (!path.empty()) path += '\\';
        path += n;
    }
    return kDosOk;
}

uint16_t Dos::changeDirectory(std::string_view path)
{
    if (path.empty()) return kDosPathNotFound;
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, true, loc)) return r;
    // A path on another drive sets that drive's current directory without selecting the drive.
    impl_->drives[loc.drive].current = loc.dosDirs;
    return kDosOk;
}

uint16_t Dos::makeDirectory(std::string_view path)
{
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, false, loc)) return r;
    switch (deviceOf(loc.last)) {
    case DeviceName::lpt1:
    case DeviceName::lpt2:
    case DeviceName::lpt3: return kDosAccessDenied;
    case DeviceName::other: return kDosPathNotFound;
    case DeviceName::none: break;
    }
    // The dot names cannot be created.
    if (loc.last == "." || loc.last == "..") return kDosAccessDenied;
    std::string n, host;
    bool isDir = false;
    if (!storedName(loc.last, false, n)) return kDosPathNotFound;
    // Any existing entry with the name, hidden ones included, makes this fail.
    if (findEntry(loc.hostDir, n, host, isDir) != Found::none) return kDosAccessDenied;
    // Counted as a create call, so a create fault also hits this call.
    if (impl_->injectedFault(DosCall::create) || impl_->readOnly(loc.hostDir)) return kDosAccessDenied;
    // The directory gets the stored upper-case name on the host.
    return ::mkdir((loc.hostDir / n).c_str(), 0777) == 0 ? kDosOk : kDosAccessDenied;
}

uint16_t Dos::removeDirectory(std::string_view path)
{
    if (path.empty()) return kDosPathNotFound;
    DosLocation loc;
    if (uint16_t r = impl_->resolve(path, true, loc)) return r;
    // The root of a drive cannot be removed.
    if (loc.dosDirs.empty()) return kDosAccessDenied;
    if (loc.dosDirs == impl_->drives[loc.drive].current) return kDosRemoveCurrentDirectory;
    // Counted as an erase call. The read-only check applies to the parent, whose entries would
    // change.
    if (impl_->injectedFault(DosCall::erase) || impl_->readOnly(loc.hostDir.parent_path())) return kDosAccessDenied;
    // rmdir itself refuses a directory that is not empty.
    return ::rmdir(loc.hostDir.c_str()) == 0 ? kDosOk : kDosAccessDenied;
}

uint16_t Dos::freeSpace(uint8_t drive, uint64_t& bytes) const
{
    bytes = 0;
    int d = drive == 0 ? impl_->currentDrive : drive - 1;
    if (d < 0 || d >= 26 || !impl_->drives[d].mapped) return kDosInvalidDrive;
    std::error_code ec;
    fs::space_info s = fs::space(impl_->drives[d].root, ec);
    if (ec) return kDosInvalidDrive;
    // An injected free-byte count caps what the host reports.
    bytes = std::min<uint64_t>(s.available, impl_->faults.freeBytes);
    return kDosOk;
}

uint16_t Dos::findFirst(std::string_view mask, uint8_t attributes, DosFindData& find)
{
    find.pending.clear();
    find.directory.clear();
    find.searchAttributes = attributes;
    DosLocation loc;
    if (uint16_t r = impl_->resolve(mask, false, loc)) return r;
    // Asking for the volume label alone finds nothing, since none is kept.
    if (attributes == kAttrVolume) return kDosNoMoreFiles; // a search for the volume label alone: none kept
    std::string pattern;
    // "*" and "?" are allowed here, and the pattern is cut to 8.3 as a name would be.
    if (!storedName(loc.last, true, pattern)) return kDosNoMoreFiles;
    std::string form = directoryForm(pattern);

    // DOS name -> host name, in name order; letter-case twins resolve as a lookup does.
    std::map<std::string, std::string> entries;
    DIR* d = ::opendir(loc.hostDir.c_str());
    // Any other failure to open reads as an empty directory, so the search ends with no more
    // files.
    if (!d && (errno == EACCES || errno == EPERM)) return kDosAccessDenied; // not an empty directory
    if (d) {
        while (dirent* de = ::readdir(d)) {
            std::string h = de->d_name;
            if (h == "." || h == ".." || !visibleHostName(h)) continue;
            std::string n = upper(h);
            if (!formMatches(form, directoryForm(n))) continue;
            auto it = entries.find(n);
            if (it == entries.end()) entries.emplace(n, h);
            else if (it->second != n && (h == n || h < it->second)) it->second = h;
        }
        ::closedir(d);
    }
    // The dot entries are offered first, only below the root and only when directories are asked
    // for.
    if (!loc.dosDirs.empty() && (attributes & kAttrDirectory)) {
        for (const char* dots : {".", ".."})
            if (formMatches(form, directoryForm(dots))) find.pending.push_back(dots);
    }
    for (auto& [n, h] : entries) find.pending.push_back(h);
    // findNext() works from this host path and the pending list alone.
    find.directory = loc.hostDir.string();
    return findNext(find);
}

uint16_t Dos::findNext(DosFindData& find)
{
    while (!find.pending.empty()) {
        std::string h = find.pending.front();
        // Entries are taken in the order findFirst() queued them: the dots first, then DOS names
        // in order.
        find.pending.erase(find.pending.begin());
        fs::path dir(find.directory);
        // ".." is the parent of the host directory, so its size and stamp come from there.
        fs::path p = h == "." ? dir : h == ".." ? dir.parent_path() : dir / h;
        struct stat st {};
        if (!statNoFollow(p, st)) continue;
        bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && !S_ISREG(st.st_mode)) continue; // became something DOS cannot see
        // Directories need the directory bit in the search attributes. Read-only files are
        // returned whatever the attributes.
        if (isDir && !(find.searchAttributes & kAttrDirectory)) continue;
        find.name = upper(h);
        find.attributes = isDir ? kAttrDirectory : hostReadOnly(st) ? kAttrReadOnly : 0;
        find.size = isDir ? 0 : uint32_t(std::min<int64_t>(st.st_size, 0xFFFFFFFFll));
        find.stamp = stampOfHostTime(st.st_mtime);
        return kDosOk;
    }
    return kDosNoMoreFiles;
}

DosDate Dos::getDate() const
{
    int64_t day = floorDiv(impl_->localNowUs(), kUsPerDay);
    int y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(day, y, m, d);
    // The day of the week has 0 = Sunday. For example, day 0 gives (0 + 4) % 7 = 4, a Thursday.
    int64_t dow = (day + 4) % 7; // 1970-01-01 was a Thursday
    // The C++ remainder keeps the sign of a negative day, so it is brought back into 0…6.
    if (dow < 0) dow += 7;
    return DosDate{uint16_t(y), uint8_t(m), uint8_t(d), uint8_t(dow)};
}

DosTime Dos::getTime() const
{
    int64_t us = impl_->localNowUs();
    // Hundredths since midnight, rounded down. For example, 09:00:00.989010 gives 3 240 098, which
    // is 9 h, 0 min, 0 s and 98 hundredths. Since localNowUs() moves in ticks, the hundredths jump
    // about 5 at a time.
    int64_t hundredths = (us - floorDiv(us, kUsPerDay) * kUsPerDay) / 10'000;
    return DosTime{uint8_t(hundredths / 360'000), uint8_t(hundredths / 6000 % 60), uint8_t(hundredths / 100 % 60),
                   uint8_t(hundredths % 100)};
}

uint16_t Dos::setDate(DosDate date)
{
    // The day is checked against the real month length. For example, 2024-02-29 is accepted and
    // 2023-02-29 is refused.
    if (date.year < 1980 || date.year > 2099 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month))
        return kDosInvalidFunction;
    int64_t now = impl_->localNowUs();
    int64_t timeOfDay = now - floorDiv(now, kUsPerDay) * kUsPerDay;
    // The time of day is kept; only the day changes.
    impl_->setLocalNowUs(daysFromCivil(date.year, date.month, date.day) * kUsPerDay + timeOfDay);
    return kDosOk;
}

uint16_t Dos::setTime(DosTime time)
{
    if (time.hour > 23 || time.minute > 59 || time.second > 59 || time.hundredths > 99)
        return kDosInvalidFunction;
    int64_t day = floorDiv(impl_->localNowUs(), kUsPerDay);
    int64_t timeOfDay = ((time.hour * 60 + time.minute) * 60 + time.second) * kUsPerSecond + time.hundredths * 10'000;
    // The date is kept. The time reads back exactly as set, then advances in ticks.
    impl_->setLocalNowUs(day * kUsPerDay + timeOfDay);
    return kDosOk;
}

// The program path is not counted.
int Dos::paramCount() const { return int(impl_->parameters.size()); }

std::string Dos::paramStr(int index) const
{
    if (index == 0) return impl_->programPath;
    // Index 0 is the program path. Any index outside 1…paramCount() gives an empty string.
    if (index < 0 || index > paramCount()) return {};
    return impl_->parameters[size_t(index - 1)];
}

bool isDeviceName(std::string_view component) { return deviceOf(component) != DeviceName::none; }

bool isValidName(std::string_view component)
{
    std::string n;
    // A device name is never a valid file name, however well it is spelt.
    return !isDeviceName(component) && storedName(component, false, n);
}

Dos& dos()
{
    service();
    Machine& m = machine();
    if (!m.dos) throw std::logic_error("no DOS installed in the virtual PC");
    // Each access through this function is counted, whatever service is then used.
    ++m.dosCalls;
    return *m.dos;
}

} // namespace pc

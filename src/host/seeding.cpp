// Seeding the program directory without following links and without taking a user's own files.
#include "host/seeding.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "host/safe_file.h"

namespace host {

namespace fs = std::filesystem;

// Each byte is XORed into the state and then multiplied in, with unsigned wraparound modulo 2^64,
// so the digest depends on every byte and on their order.
uint64_t seedDigest(std::string_view bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

namespace {

using Record = std::map<std::string, uint64_t>; // seeded name -> digest of the copy the host wrote

// One line a file: "NAME DIGEST" (16 hex digits).
Record parseRecord(const std::string& text)
{
    Record r;
    std::istringstream in(text);
    std::string name, digest;
    // The text is read as pairs separated by whitespace. A pair whose digest is not exactly 16
    // lowercase hex digits is skipped, so stoull gets only values that fit in 64 bits. A name that
    // appears twice keeps its later digest.
    while (in >> name >> digest) {
        if (digest.size() != 16 || digest.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        r[name] = std::stoull(digest, nullptr, 16);
    }
    return r;
}

std::string recordText(const Record& r)
{
    std::string text;
    // The map iterates in sorted name order and digests are zero-padded to 16 digits, so
    // parseRecord reads this text back to the same map.
    for (const auto& [name, digest] : r) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
        text += name + " " + hex + "\n";
    }
    return text;
}

} // namespace

void seedProgramDirectory(const fs::path& driveRoot, const fs::path& assets, std::string_view programFile, std::ostream& err)
{
    // A missing directory is created, and then its kind is looked up again. A failed mkdir, a link
    // or anything other than a directory ends seeding with one line on err.
    const fs::path directory = driveRoot / "KV520";
    EntryKind kind = entryKind(directory);
    if (kind == EntryKind::missing) {
        ::mkdir(directory.c_str(), 0777);
        kind = entryKind(directory);
    }
    if (kind != EntryKind::directory) {
        err << "kv520: " << directory.string() << " is " << entryKindText(kind)
            << "; the program directory is left alone and not seeded\n";
        return;
    }
    auto refuse = [&err](const fs::path& path, const std::string& why) {
        err << "kv520: " << path.string() << " " << why << "; left alone\n";
    };

    const fs::path exe = directory / "KV520.EXE";
    // KV520.EXE is written only when absent. An existing regular file is kept whatever it holds.
    if (const EntryKind k = entryKind(exe); k == EntryKind::missing) {
        std::string why;
        if (!replaceFileDurably(exe, programFile, why)) refuse(exe, why);
    } else if (k != EntryKind::file) {
        refuse(exe, "is " + entryKindText(k));
    }

    const fs::path recordPath = directory / kSeedRecordName;
    std::string text, why;
    Record record;
    // An unreadable record is reported and seeding goes on with an empty one. No differing file is
    // then taken as ours, so none is replaced.
    if (entryKind(recordPath) != EntryKind::missing) {
        if (readRegularFile(recordPath, 1u << 16, text, why)) record = parseRecord(text);
        else refuse(recordPath, why);
    }
    // This copy is kept so that the record is rewritten only when this run changed it.
    const Record before = record;
    for (const char* name : kSeededFiles) {
        std::string shipped;
        if (entryKind(assets / name) == EntryKind::missing) continue; // the program reports it when it needs it
        if (!readRegularFile(assets / name, kMaxSeededBytes, shipped, why, true)) {
            err << "kv520: " << (assets / name).string() << " " << why << "; not installed\n";
            continue;
        }
        const fs::path target = directory / name;
        const EntryKind k = entryKind(target);
        if (k == EntryKind::file) {
            std::string present;
            // A file that cannot be read within kMaxSeededBytes is skipped without a message.
            if (!readRegularFile(target, kMaxSeededBytes, present, why)) continue; // too large to be ours: the user's
            const uint64_t digest = seedDigest(present);
            // A file identical to the shipped one is recorded as ours, so a later shipped change
            // may replace it.
            if (present == shipped) {
                record[name] = digest;
                continue;
            }
            const auto ours = record.find(name);
            // The file is replaced only when the record names it with the digest of its present
            // bytes, meaning it is the host's copy and unchanged since. A missing entry or a
            // different digest keeps the file.
            if (ours == record.end() || ours->second != digest) continue; // put there or edited by the user
        } else if (k != EntryKind::missing) {
            refuse(target, "is " + entryKindText(k));
            continue;
        }
        // Reached for a missing target or an unchanged copy of ours. Its new digest is recorded
        // only after the write succeeds.
        if (replaceFileDurably(target, shipped, why)) record[name] = seedDigest(shipped);
        else refuse(target, why);
    }
    // The record is written once at the end, and only when an entry was added or changed.
    if (record != before && !replaceFileDurably(recordPath, recordText(record), why)) refuse(recordPath, why);
}

} // namespace host

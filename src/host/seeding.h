// The program directory C:\KV520 put in place at every start: the program's file KV520.EXE when it is
// missing, and the files that come with the program (help, guide, print font, standard settings) from the
// asset directory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace host {

// The shipped files of the program directory, as the asset directory holds them.
inline constexpr const char* kSeededFiles[] = {"KV520ENG.INF", "KV520ENG.HLP", "KV520.DOC",    "KV520.FNT",
                                              "GENLIVE.SET",  "GENHOLD.SET",  "GENSPEC.SET",  "GENVOLT.SET",
                                              "GENTRANS.SET", "MAINS50.SET",  "AUDIO20K.SET", "SLOWREC.SET"};
// Beside them, the digests of the copies the host put there (invisible to DOS: not an 8.3 name).
inline constexpr const char* kSeedRecordName = ".kv520-seeded";
// No shipped file comes near it; a larger file under a seeded name is not read.
inline constexpr size_t kMaxSeededBytes = 16u << 20;

// A 64-bit digest (FNV-1a) of the bytes: tells a copy of ours from a changed one.
uint64_t seedDigest(std::string_view bytes);

// Puts the program directory in place on the drive whose host directory is driveRoot: creates
// driveRoot/KV520, writes KV520.EXE (programFile) when it is missing, copies each shipped file that is
// missing, and replaces one only when it is a copy the host put there that nobody changed since (its
// digest is on record) and the shipped one differs; a file the user put or edited stays. Nothing is
// written through a symbolic link or into anything but a regular file: such an entry, or a program
// directory that is a link, is left alone with a line on err. Every file goes through a scratch file,
// flushed to disk, and a rename.
void seedProgramDirectory(const std::filesystem::path& driveRoot, const std::filesystem::path& assets,
                          std::string_view programFile, std::ostream& err);

} // namespace host

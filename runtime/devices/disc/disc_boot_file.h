// The disc's boot executable found by the console's rule, the one the
// stand-in BIOS's shell follows when it boots a disc: SYSTEM.CNF's BOOT
// line (PSX.EXE when the disc has no SYSTEM.CNF), its path walked from the
// root directory record by record. Host code that must name the executable
// the console boots (the boot executable's text guard) asks here, so host
// and BIOS never disagree on which line or which file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace PS1 {
class ISOReader;
}

namespace KelvaniteV4 {

// SYSTEM.CNF's longest BOOT path and the longest line the rule reads.
constexpr size_t kBootPathMax = 63;
constexpr size_t kBootLineMax = 95;

// SYSTEM.CNF's BOOT lines in the first 2048 bytes of `text`: a line
// (ended by CR or LF) that starts with "BOOT", then blanks, "=", blanks and
// "cdrom:" (letters in any case). Each such line sets `path` to what
// follows "cdrom:" up to a blank, a tab or the line's end (at most 63
// characters, possibly none), so the last one counts, as in the shell.
// Lines longer than 95 characters are read as their first 95. True when a
// line with a path was seen (`path` may still be empty when a later BOOT
// line had none).
bool system_cnf_boot_path(const uint8_t* text, size_t size, std::string& path);

struct DiscBootFile {
    std::string path;     // as the shell prints it after "cdrom:" ("\\DIR\\NAME.EXE;1")
    std::string name;     // the file's identifier without its version ("NAME.EXE")
    uint32_t lba = 0, size = 0;
};

enum class DiscBootResult {
    found,        // `file` names a file of at least one 2048-byte header
    no_boot_line, // SYSTEM.CNF is there but has no BOOT line with a path
    not_found,    // the path (maybe empty) leads to no file (a directory, a file below 2048 bytes, or a
                  // directory sector that cannot be read or holds a broken record)
    unreadable,   // no ISO 9660 volume, or SYSTEM.CNF's sector cannot be read
};

// The boot executable of the mounted disc as the console finds it.
DiscBootResult find_disc_boot_file(PS1::ISOReader& disc, DiscBootFile& file);

} // namespace KelvaniteV4

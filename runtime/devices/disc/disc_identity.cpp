// Boot serial and region rules of disc identification.
#include "devices/disc/disc_identity.h"

namespace KelvaniteV4 {

namespace {

bool ascii_alpha(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t ascii_upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? (uint8_t)(c - 32) : c; }

// Reads six bytes with no length of its own: the loop in scan_boot_serial keeps them inside the
// buffer. Case is ignored on the disc's side only, so the marker text must stay upper case.
bool marker_at(const uint8_t* p)
{
    static const char kMarker[] = "CDROM:";
    for (int i = 0; i < 6; i++)
        if (ascii_upper(p[i]) != (uint8_t)kMarker[i]) return false;
    return true;
}

bool terminator(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32 || c == ';'; }

// The serial of the boot line starting at `k`, or empty.
std::string serial_at(const uint8_t* bytes, size_t size, size_t k)
{
    while (k < size && (bytes[k] == '\\' || bytes[k] == '/')) k++;
    // The cap of 33 characters bounds a path with no terminator; a longer one is judged by its
    // first 33.
    std::string path;
    while (k < size && !terminator(bytes[k]) && path.size() < 33) path.push_back((char)bytes[k++]);
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    std::string name;
    // Punctuation drops out here: "ABCD_123.45;1" was cut at the semicolon, and now becomes
    // "ABCD12345".
    for (char c : path)
        if (ascii_alpha((uint8_t)c) || ascii_digit((uint8_t)c)) name.push_back((char)ascii_upper((uint8_t)c));
    // A longer name passes when its first nine characters fit; the rest is dropped.
    if (name.size() < 9) return {};
    for (int i = 0; i < 4; i++)
        if (!ascii_alpha((uint8_t)name[i])) return {};
    for (int i = 4; i < 9; i++)
        if (!ascii_digit((uint8_t)name[i])) return {};
    return name.substr(0, 4) + "-" + name.substr(4, 5);
}

} // namespace

std::string scan_boot_serial(const uint8_t* bytes, size_t size)
{
    if (!bytes || size <= 6) return {};
    // The bound leaves at least one byte after the marker. A marker whose name is no serial does
    // not end the scan, so a later boot line can still supply one.
    for (size_t p = 0; p + 6 < size; p++) {
        if (!marker_at(bytes + p)) continue;
        std::string serial = serial_at(bytes, size, p + 6);
        if (!serial.empty()) return serial;
    }
    return {};
}

std::string region_from_serial(const std::string& serial)
{
    if (serial.size() < 4) return {};
    std::string prefix;
    for (int i = 0; i < 4; i++) prefix.push_back((char)ascii_upper((uint8_t)serial[i]));
    static const struct {
        const char* prefix;
        const char* region;
    } kTable[] = {
        {"SCUS", "NTSC-U"}, {"SLUS", "NTSC-U"}, {"LSP9", "NTSC-U"}, {"SCES", "PAL"},
        {"SLES", "PAL"},    {"SCED", "PAL"},    {"SLED", "PAL"},    {"SCPS", "NTSC-J"},
        {"SLPS", "NTSC-J"}, {"SCPM", "NTSC-J"}, {"SLPM", "NTSC-J"}, {"ESPM", "NTSC-J"},
    };
    // The match is exact on four characters, which ascii_upper has already put in the table's
    // case.
    for (const auto& row : kTable)
        if (prefix == row.prefix) return row.region;
    return {};
}

} // namespace KelvaniteV4

// PS-X EXE loading for the generator: only the header fields that place the
// text (load address, size, entry); the runtime's own parser validates more.
#include "cg_image.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "config/ps1_exe_parser.h"

// Assembles the word byte by byte in little-endian order, so the host's byte order and the
// alignment of a do not matter. All four bytes must lie inside the image.
uint32_t CgImage::word(uint32_t a) const
{
    if (!contains(a))
        return 0;
    const uint8_t* p = &bytes[a - base];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Does no bounds check: the caller makes sure off + 3 is inside b.
static uint32_t rd32(const std::vector<uint8_t>& b, size_t off)
{
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
           uint32_t(b[off + 3]) << 24;
}

bool cg_image_from_exe_bytes(const std::vector<uint8_t>& file, CgImage& out, std::string& error)
{
    if (file.size() < 2048 || std::memcmp(file.data(), "PS-X EXE", 8) != 0) {
        error = "not a PS-X EXE (missing header)";
        return false;
    }
    // The size check above covers these offsets, which all lie in the 2048-byte header.
    const uint32_t pc0 = rd32(file, 0x10), taddr = rd32(file, 0x18), tsize = rd32(file, 0x1C);
    if (tsize == 0) {
        error = "empty text (size 0 in the header)";
        return false;
    }
    error = KelvaniteV4::ps1_exe_alignment_fault(taddr, tsize, pc0);
    if (!error.empty())
        return false;
    // Subtracting is sound because the file has at least 2048 bytes, and it avoids a sum that
    // could overflow.
    if (file.size() - 2048 < tsize) {
        error = "file shorter than the text size in its header";
        return false;
    }
    // Drops the segment bits: 0x80010000 becomes 0x00010000.
    out.base = cg_kuseg(taddr);
    out.entry = cg_kuseg(pc0);
    out.bytes.assign(file.begin() + 2048, file.begin() + 2048 + tsize);
    // On this failure out is already filled, so callers must go by the return value.
    if (out.entry < out.base || out.entry >= out.end()) {
        error = "entry point outside the text";
        return false;
    }
    return true;
}

bool cg_image_load_exe(const std::string& path, CgImage& out, std::string& error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    // Reads the whole file, since the size checks need its real length.
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
    if (!cg_image_from_exe_bytes(file, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// psx_mkexe: wraps a guest program into a PS-X EXE.
// Takes the linked ELF (for the entry point, load address and BSS) and the
// flat image from `objcopy -O binary`, and writes the 2048-byte header
// followed by the image padded to a whole number of 2048-byte blocks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Exits the process when the file cannot be opened, so callers need no error path. An empty file
// still comes back as an empty vector, which read_elf refuses by its size check and main by its
// own test on the image.
std::vector<uint8_t> read_all(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "psx_mkexe: cannot open %s\n", path);
        std::exit(1);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Little-endian read that ends the program when the four bytes do not all lie inside the buffer,
// so read_elf can follow offsets taken from the file. The top byte is widened to unsigned first
// because shifting a value of 0x80 or more by 24 would overflow a signed int.
uint32_t rd32(const std::vector<uint8_t>& b, size_t off)
{
    if (off + 4 > b.size()) {
        std::fprintf(stderr, "psx_mkexe: truncated ELF\n");
        std::exit(1);
    }
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (uint32_t(b[off + 3]) << 24);
}

uint16_t rd16(const std::vector<uint8_t>& b, size_t off)
{
    if (off + 2 > b.size()) {
        std::fprintf(stderr, "psx_mkexe: truncated ELF\n");
        std::exit(1);
    }
    return uint16_t(b[off] | (b[off + 1] << 8));
}

void wr32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

struct ElfInfo {
    uint32_t entry = 0;
    // All ones means no address found yet; being the largest value, it also lets the search for
    // the lowest address start with a plain comparison.
    uint32_t load = 0xFFFFFFFF;
    uint32_t bss_addr = 0;
    uint32_t bss_size = 0;
    uint32_t gp = 0;
};

ElfInfo read_elf(const std::vector<uint8_t>& e)
{
    // 52 bytes is the full ELF32 header, so the fixed-offset header reads below stay in range once
    // this passes.
    if (e.size() < 52 || std::memcmp(e.data(), "\x7F" "ELF", 4) != 0 || e[4] != 1 || e[5] != 1) {
        std::fprintf(stderr, "psx_mkexe: not a little-endian ELF32 file\n");
        std::exit(1);
    }
    ElfInfo info;
    info.entry = rd32(e, 24);
    uint32_t phoff = rd32(e, 28), shoff = rd32(e, 32);
    uint16_t phentsize = rd16(e, 42), phnum = rd16(e, 44);
    uint16_t shentsize = rd16(e, 46), shnum = rd16(e, 48), shstrndx = rd16(e, 50);
    // Lowest virtual address among loadable segments that have bytes in the file. A segment with
    // file size zero, such as one holding only BSS, adds nothing to the flat image and must not
    // lower the address.
    for (unsigned i = 0; i < phnum; i++) {
        size_t ph = phoff + size_t(i) * phentsize;
        if (rd32(e, ph) == 1 /* PT_LOAD */ && rd32(e, ph + 16) != 0 && rd32(e, ph + 8) < info.load)
            info.load = rd32(e, ph + 8);
    }
    uint32_t section_load = 0xFFFFFFFF;
    // Without a section name table this is skipped: the load address then rests on the segments
    // alone and the BSS fields stay zero.
    if (shstrndx < shnum) {
        size_t strtab = rd32(e, shoff + size_t(shstrndx) * shentsize + 16);
        for (unsigned i = 0; i < shnum; i++) {
            size_t sh = shoff + size_t(i) * shentsize;
            uint32_t name = rd32(e, sh);
            if (strtab + name >= e.size())
                continue;
            const char* n = reinterpret_cast<const char*>(e.data() + strtab + name);
            // the binary image starts at the lowest loaded section; a segment
            // may start lower, at the page holding the ELF headers
            const uint32_t type = rd32(e, sh + 4), flags = rd32(e, sh + 8);
            if ((flags & 2u) /* SHF_ALLOC */ && type == 1 /* PROGBITS */ && rd32(e, sh + 20) != 0)
                section_load = std::min(section_load, rd32(e, sh + 12));
            // Five characters include the terminating zero, so only the exact name matches and
            // ".bss.extra" does not.
            if (std::strncmp(n, ".bss", 5) == 0) {
                info.bss_addr = rd32(e, sh + 12);
                info.bss_size = rd32(e, sh + 20);
            }
        }
    }
    // Only ever raises the address. With a segment at 0x8000F000 and its first loaded section at
    // 0x80010000, the result is 0x80010000, where the image's first byte belongs.
    if (section_load != 0xFFFFFFFF && info.load != 0xFFFFFFFF && section_load > info.load)
        info.load = section_load;
    if (info.load == 0xFFFFFFFF) {
        std::fprintf(stderr, "psx_mkexe: ELF has no loadable segment\n");
        std::exit(1);
    }
    return info;
}

} // namespace

int main(int argc, char** argv)
{
    const char *elf_path = nullptr, *bin_path = nullptr, *out_path = nullptr;
    // Default for the header's stack field; --stack replaces it and, parsed with base 0, takes
    // decimal or 0x-prefixed hex.
    uint32_t stack = 0x801FFF00;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "psx_mkexe: %s needs a value\n", a.c_str());
            return 2;
        }
        if (a == "--elf") elf_path = argv[++i];
        else if (a == "--bin") bin_path = argv[++i];
        else if (a == "-o") out_path = argv[++i];
        else if (a == "--stack") stack = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else {
            std::fprintf(stderr, "psx_mkexe: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (!elf_path || !bin_path || !out_path) {
        std::fprintf(stderr, "usage: psx_mkexe --elf prog.elf --bin prog.bin [--stack addr] -o prog.exe\n");
        return 2;
    }
    ElfInfo info = read_elf(read_all(elf_path));
    std::vector<uint8_t> image = read_all(bin_path);
    if (image.empty()) {
        std::fprintf(stderr, "psx_mkexe: empty image\n");
        return 1;
    }
    // Rounds up to the next multiple of 2048 with zero fill: 1 becomes 2048, 2048 stays, 2049
    // becomes 4096. The header's size field is taken after this, so it counts the padding.
    image.resize((image.size() + 2047) & ~size_t(2047), 0);

    uint8_t hdr[2048] = {};
    std::memcpy(hdr, "PS-X EXE", 8);
    wr32(hdr + 0x10, info.entry);
    wr32(hdr + 0x14, info.gp);
    wr32(hdr + 0x18, info.load);
    wr32(hdr + 0x1C, uint32_t(image.size()));
    wr32(hdr + 0x28, info.bss_addr);
    wr32(hdr + 0x2C, info.bss_size);
    wr32(hdr + 0x30, stack);

    std::string tmp = std::string(out_path) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    // The close is part of the test because buffered bytes may only reach the disk there; the
    // rename happens only after it succeeds, so a failed write leaves an earlier output file as it
    // was.
    if (!f || std::fwrite(hdr, 1, sizeof hdr, f) != sizeof hdr ||
        std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "psx_mkexe: cannot write %s\n", tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), out_path) != 0) {
        std::fprintf(stderr, "psx_mkexe: cannot rename to %s\n", out_path);
        return 1;
    }
    return 0;
}

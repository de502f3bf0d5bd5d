// PS-X EXE reading and validation: the 2048-byte header and the image that
// follows it, checked against the emulated machine's main RAM. Problems come
// back as one sentence in a caller-supplied text; bad input never throws.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace KelvaniteV4 {

struct PS1ExeHeader {
    static constexpr size_t kSize = 2048;
    uint8_t bytes[kSize] = {};

    uint32_t word(size_t off) const
    {
        return uint32_t(bytes[off]) | uint32_t(bytes[off + 1]) << 8 |
               uint32_t(bytes[off + 2]) << 16 | uint32_t(bytes[off + 3]) << 24;
    }
    void set_word(size_t off, uint32_t v)
    {
        bytes[off] = uint8_t(v);
        bytes[off + 1] = uint8_t(v >> 8);
        bytes[off + 2] = uint8_t(v >> 16);
        bytes[off + 3] = uint8_t(v >> 24);
    }
    uint32_t entry_pc() const { return word(0x10); }
    uint32_t initial_gp() const { return word(0x14); }
    uint32_t load_address() const { return word(0x18); }
    uint32_t text_size() const { return word(0x1C); }
    uint32_t data_address() const { return word(0x20); }
    uint32_t data_size() const { return word(0x24); }
    uint32_t bss_start() const { return word(0x28); }
    uint32_t bss_size() const { return word(0x2C); }
    uint32_t stack_base() const { return word(0x30); }
    uint32_t stack_offset() const { return word(0x34); }
};

struct PS1Executable {
    PS1ExeHeader header;
    std::vector<uint8_t> image;        // exactly text-size bytes
    uint32_t analysis_guard_bytes = 0; // 0 = none

    bool validate(std::string& error) const;
};

// The word rule of the runtime's parser and the code generator alike: the
// load address, the text size and the entry point are multiples of 4. The
// refusal sentence, empty when they are.
inline std::string ps1_exe_alignment_fault(uint32_t load, uint32_t size, uint32_t entry)
{
    if (((load | size | entry) & 3u) == 0)
        return {};
    char text[160];
    std::snprintf(text, sizeof text,
                  "Load address 0x%08X, text size 0x%X and entry point 0x%08X must be word "
                  "aligned (multiples of 4)",
                  unsigned(load), unsigned(size), unsigned(entry));
    return text;
}

// Smallest acceptable file: header plus one instruction.
constexpr size_t kPs1ExeMinFileSize = PS1ExeHeader::kSize + 4;
// Largest: header plus the whole 8 MiB main-RAM window.
constexpr size_t kPs1ExeMaxFileSize = PS1ExeHeader::kSize + 0x800000;

class PS1ExeParser {
public:
    static std::optional<PS1Executable> parse_file(const std::filesystem::path& path,
                                                   std::string& error);
    static std::optional<PS1Executable> parse_buffer(const std::vector<uint8_t>& bytes,
                                                     std::string& error);
    static bool validate_header(const PS1ExeHeader& header, std::string& error);
};

uint32_t decode_analysis_guard_bytes(const PS1ExeHeader& header, uint32_t text_size);

bool apply_static_analysis_bound(PS1Executable& executable, uint32_t bound, std::string& error);

} // namespace KelvaniteV4

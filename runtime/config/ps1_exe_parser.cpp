// PS-X EXE parser and validator.
#include "config/ps1_exe_parser.h"

#include <cstring>
#include <fstream>

#include <fmt/format.h>

namespace KelvaniteV4 {

namespace {

// Main RAM is 2 MiB, but the console repeats it through the first 8 MiB of each segment, and
// addresses in that whole window are accepted.
constexpr uint32_t kRamWindow = 0x800000;

// Main RAM through KUSEG, KSEG0 or KSEG1.
bool in_main_ram(uint32_t addr)
{
    // The top three bits pick the segment and the other 29 are the physical address. 0x80010000
    // splits into KSEG0 and 0x10000 and passes; 0x1F800000 has segment 0 but lies far beyond the
    // window and is refused.
    uint32_t seg = addr & 0xE0000000u;
    if (seg != 0x00000000u && seg != 0x80000000u && seg != 0xA0000000u)
        return false;
    return (addr & 0x1FFFFFFFu) < kRamWindow;
}

// Used for error text alone. Both addresses named there have already passed in_main_ram, so
// "unmapped" does not appear in that message.
const char* segment_name(uint32_t addr)
{
    switch (addr & 0xE0000000u) {
    case 0x00000000u: return "KUSEG";
    case 0x80000000u: return "KSEG0";
    case 0xA0000000u: return "KSEG1";
    default: return "unmapped";
    }
}

bool magic_ok(const PS1ExeHeader& h)
{
    return std::memcmp(h.bytes, "PS-X EXE", 8) == 0;
}

std::string magic_message(const PS1ExeHeader& h)
{
    // The header field need not be null-terminated, so the copy stops at the first null or after
    // eight bytes.
    size_t n = 0;
    while (n < 8 && h.bytes[n] != 0)
        n++;
    std::string got(reinterpret_cast<const char*>(h.bytes), n);
    return fmt::format("Invalid magic identifier. Expected 'PS-X EXE', got '{:.8s}'", got);
}

// The header checks after the magic (which the callers check).
bool validate_layout(const PS1ExeHeader& h, std::string& error)
{
    // The order matters: the first failing check supplies the message, and later sums and
    // comparisons rely on the earlier range checks.
    const uint32_t load = h.load_address();
    const uint32_t size = h.text_size();
    const uint32_t entry = h.entry_pc();
    if (!in_main_ram(load)) {
        error = fmt::format("Invalid load address 0x{:08X}. Must be in main RAM: KUSEG "
                            "0x00000000-0x007FFFFF, KSEG0 0x80000000-0x807FFFFF or KSEG1 "
                            "0xA0000000-0xA07FFFFF",
                            load);
        return false;
    }
    if (size == 0) {
        error = "Invalid file size: 0 bytes";
        return false;
    }
    if (size > kRamWindow) {
        error = fmt::format("Suspicious file size: {} bytes (> 8 MiB main-RAM window)", size);
        return false;
    }
    // The sum uses the physical offset, and ending exactly at the window's edge is allowed: load
    // 0x80010000 with size 0x7F0000 gives 0x800000 and passes, one word more does not. Once this
    // holds, load + size cannot wrap in 32 bits.
    if (uint64_t(load & 0x1FFFFFFFu) + size > kRamWindow) {
        error = fmt::format("Load region overflows RAM: 0x{:08X}-0x{:08X} (beyond 0x{:08X})", load,
                            uint32_t(load + size), (load & 0xE0000000u) | kRamWindow);
        return false;
    }
    if (!in_main_ram(entry)) {
        error = fmt::format(
            "Invalid entry point 0x{:08X}. Must be in main RAM (KUSEG, KSEG0 or KSEG1)", entry);
        return false;
    }
    const std::string misaligned = ps1_exe_alignment_fault(load, size, entry);
    if (!misaligned.empty()) {
        error = misaligned;
        return false;
    }
    // 0xA0010000 and 0x80010000 reach the same RAM, yet they are refused as a pair, because the
    // range test below compares full addresses without masking the segment.
    if ((entry & 0xE0000000u) != (load & 0xE0000000u)) {
        error = fmt::format("Entry point 0x{:08X} ({}) and load address 0x{:08X} ({}) are in "
                            "different segments; an image has one link segment",
                            entry, segment_name(entry), load, segment_name(load));
        return false;
    }
    // This sets the text but does not refuse the file. Callers must go by the return value, since
    // error can be non-empty on success.
    if (entry < load || entry >= load + size) {
        error = fmt::format("Warning: Entry point 0x{:08X} is outside loaded range [0x{:08X}, "
                            "0x{:08X}). This may indicate overlay-based loading.",
                            entry, load, uint32_t(load + size));
    }
    return true;
}

} // namespace

bool PS1ExeParser::validate_header(const PS1ExeHeader& header, std::string& error)
{
    if (!magic_ok(header)) {
        error = magic_message(header);
        return false;
    }
    return validate_layout(header, error);
}

bool PS1Executable::validate(std::string& error) const
{
    if (!PS1ExeParser::validate_header(header, error))
        return false;
    const uint32_t size = header.text_size();
    // The BSS scan below indexes the image by offsets derived from the header, so the two sizes
    // must agree first.
    if (image.size() != size) {
        error = fmt::format("Code data size mismatch: header specifies {} bytes, got {}", size,
                            image.size());
        return false;
    }
    const uint32_t bss = header.bss_start();
    const uint32_t bss_size = header.bss_size();
    // With a zero size the BSS start address is not looked at.
    if (bss_size == 0)
        return true;
    const uint32_t load = header.load_address();
    // Physical addresses are compared, so a BSS given through KSEG1 is still matched against code
    // loaded through KSEG0.
    const uint32_t b = bss & 0x1FFFFFFFu;
    const uint32_t e = uint32_t(load + size) & 0x1FFFFFFFu;
    const uint32_t pl = load & 0x1FFFFFFFu;
    // A BSS that starts at or after the end of the image cannot overlap it.
    if (b >= e)
        return true;
    if (b < pl) {
        error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) begins before code [0x{:08X}, "
                            "0x{:08X})",
                            bss, uint32_t(bss + bss_size), load, uint32_t(load + size));
        return false;
    }
    // A BSS starting inside the image passes only if the image is zero from there to its end. With
    // load 0x80010000, size 0x2000 and BSS at 0x80011800, the scan covers offsets 0x1800 to
    // 0x1FFF.
    for (size_t i = b - pl; i < image.size(); i++) {
        if (image[i] != 0) {
            error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) overlaps non-zero code/data "
                                "[0x{:08X}, 0x{:08X})",
                                bss, uint32_t(bss + bss_size), load, uint32_t(load + size));
            return false;
        }
    }
    return true;
}

std::optional<PS1Executable> PS1ExeParser::parse_buffer(const std::vector<uint8_t>& bytes,
                                                        std::string& error)
{
    // This must come before the memcpy, which reads a full 2048 bytes.
    if (bytes.size() < kPs1ExeMinFileSize) {
        error = fmt::format("Buffer too small: {} bytes (minimum 2052 bytes)", bytes.size());
        return std::nullopt;
    }
    PS1Executable exe;
    std::memcpy(exe.header.bytes, bytes.data(), PS1ExeHeader::kSize);
    if (!magic_ok(exe.header)) {
        error = magic_message(exe.header);
        return std::nullopt;
    }
    if (!validate_layout(exe.header, error))
        return std::nullopt;
    const uint32_t size = exe.header.text_size();
    // The match is exact, so trailing bytes are refused as well as missing ones: a text size of
    // 0x800 needs a file of 4096 bytes.
    if (bytes.size() != PS1ExeHeader::kSize + size_t(size)) {
        error = fmt::format("File size mismatch: header specifies {} bytes total (2048 + {}), "
                            "got {}",
                            PS1ExeHeader::kSize + size_t(size), size, bytes.size());
        return std::nullopt;
    }
    exe.image.assign(bytes.begin() + PS1ExeHeader::kSize, bytes.end());
    exe.analysis_guard_bytes = decode_analysis_guard_bytes(exe.header, size);
    // The header was checked above and the image has the right length by construction, so what
    // this adds is the BSS check.
    if (!exe.validate(error))
        return std::nullopt;
    return exe;
}

std::optional<PS1Executable> PS1ExeParser::parse_file(const std::filesystem::path& path,
                                                      std::string& error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        // The path is reported as UTF-8 whatever the platform's native path encoding is; char8_t
        // text has to be recast to fit a std::string.
        const std::u8string u8 = path.u8string();
        error = fmt::format("Failed to open file: {}",
                            std::string(reinterpret_cast<const char*>(u8.data()), u8.size()));
        return std::nullopt;
    }
    f.seekg(0, std::ios::end);
    // tellg gives -1 on failure, so the sign is tested before the value is turned into an unsigned
    // size.
    std::streamoff end = f.tellg();
    if (end < 0) {
        error = "Failed to read file";
        return std::nullopt;
    }
    const size_t fsize = size_t(end);
    if (fsize < kPs1ExeMinFileSize) {
        error = fmt::format("File too small: {} bytes (minimum 2052 bytes)", fsize);
        return std::nullopt;
    }
    // Refused before reading: nothing valid is larger than header + 8 MiB.
    if (fsize > kPs1ExeMaxFileSize) {
        error = fmt::format("File too large: {} bytes (maximum {} bytes)", fsize,
                            kPs1ExeMaxFileSize);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(fsize);
    f.seekg(0, std::ios::beg);
    // A read that comes up short puts the stream in a failed state, so a partly filled buffer is
    // not parsed.
    if (!f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(fsize))) {
        error = "Failed to read file";
        return std::nullopt;
    }
    return parse_buffer(bytes, error);
}

uint32_t decode_analysis_guard_bytes(const PS1ExeHeader& header, uint32_t text_size)
{
    if (std::memcmp(header.bytes + 0x7E0, "KLVNGRD1", 8) != 0)
        return 0;
    const uint32_t g = header.word(0x7E8);
    // The count must be a multiple of 4 up to 4096 and leave at least one word of text: 4096 needs
    // a text size of 4100 or more. Anything else counts as no guard, not as an error.
    if (g >= 1 && g <= 4096 && g % 4 == 0 && uint64_t(text_size) >= uint64_t(g) + 4)
        return g;
    return 0;
}

bool apply_static_analysis_bound(PS1Executable& exe, uint32_t bound, std::string& error)
{
    // Expects an executable that has passed validation. The header and image are changed only
    // after the last check, so a refusal leaves them as they were.
    const uint32_t load = exe.header.load_address();
    const uint32_t size = exe.header.text_size();
    const uint32_t entry = exe.header.entry_pc();
    if (bound == 0) {
        error = "game.text_size must be nonzero";
        return false;
    }
    if (bound % 4 != 0) {
        error = fmt::format("game.text_size 0x{:X} is not instruction-aligned", bound);
        return false;
    }
    if (uint64_t(load & 0x1FFFFFFFu) + bound > kRamWindow) {
        error = fmt::format("game.text_size 0x{:X} extends past PS1 RAM", bound);
        return false;
    }
    // The entry must lie in bytes the file really supplies. With size 0x1800 and bound 0x2000 the
    // covered part is 0x1800, so an entry at load + 0x1900 is refused.
    const uint32_t covered = bound < size ? bound : size;
    if (entry < load || uint64_t(entry) >= uint64_t(load) + covered) {
        error = fmt::format("game.text_size 0x{:X} excludes entry_pc 0x{:08X}", bound, entry);
        return false;
    }
    if (bound > size) {
        // Size 0x1800 rounds up to 0x2000. That bound is accepted and changes nothing, as there
        // are no more bytes to add; 0x3000 is refused.
        const uint64_t page_rounded = (uint64_t(size) + 4095) & ~uint64_t(4095);
        if (bound == page_rounded)
            return true;
        error = fmt::format("game.text_size 0x{:X} exceeds PS-X EXE size 0x{:X} and is not its "
                            "canonical page-rounded reservation",
                            bound, size);
        return false;
    }
    if (bound == size)
        return true;
    if (bound % 4096 != 0) {
        error = fmt::format("truncated game.text_size 0x{:X} must be 4 KiB page-aligned", bound);
        return false;
    }
    if (exe.image.size() != size) {
        error = fmt::format("cannot apply analysis bound: EXE payload is {} bytes, header is {}",
                            exe.image.size(), size);
        return false;
    }
    // Offset 0x1C is the text size. Header and image shrink together, because validate demands
    // that they agree.
    exe.header.set_word(0x1C, bound);
    exe.image.resize(bound);
    // The guard count was accepted against the old text size, so it does not carry over to the
    // shortened image.
    exe.analysis_guard_bytes = 0;
    return true;
}

} // namespace KelvaniteV4

// Boot executable text guard.
#include "host/boot_exe_guard.h"

#include "config/host_paths.h"
#include "core/dirty_ram.h"
#include "devices/disc_iso_reader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace {

// Gives the guest-memory layer a copy of the boot program's text, without its 2048-byte header, to
// compare memory with. arm_text_image_guard tries the host file first and the disc second; both
// ways end in arm, which hands over the pointer and takes ownership. arm is reached only once the
// text has been read, so a failed attempt registers nothing.
constexpr uint64_t kExeHeaderBytes = 2048;

// The image the guest-memory layer compares with; it keeps only a pointer,
// so the image armed last lives here and arming again frees the one before.
std::unique_ptr<uint8_t[]> s_armed;

// Registers the new image before the assignment frees the old one, so the layer is not left
// holding a freed pointer. The mask drops the top three address bits: 0x80010000 becomes
// 0x00010000.
void arm(uint32_t text_base, std::unique_ptr<uint8_t[]> text, uint64_t length)
{
    dirty_ram_register_text_image(text_base & 0x1FFFFFFFu, text.get(), uint32_t(length));
    s_armed = std::move(text);
}

// The text of the executable file on the host; false when it cannot be had.
bool arm_from_local(const std::string& local_exe, uint32_t text_base)
{
    if (local_exe.empty())
        return false;
    std::ifstream in(KelvaniteV4::path_from_utf8(local_exe), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1 and is refused here, as are files holding no more than the header.
    // The upper bound keeps the length within the 32 bits arm passes on; a 10240-byte file yields
    // 8192 bytes.
    if (size <= std::streamoff(kExeHeaderBytes) || uint64_t(size) - kExeHeaderBytes > UINT32_MAX)
        return false;
    const uint64_t length = uint64_t(size) - kExeHeaderBytes;
    std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[length]);
    if (!text)
        return false;
    in.seekg(std::streamoff(kExeHeaderBytes));
    if (!in.read(reinterpret_cast<char*>(text.get()), std::streamsize(length)))
        return false;
    arm(text_base, std::move(text), length);
    std::printf("kelvanite: text image guard armed (0x%08X..0x%08X, local EXE)\n", text_base,
                uint32_t(text_base + length));
    return true;
}

std::string file_name_part(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool on_disc(PS1::ISOReader& disc, const std::string& name, PS1::ISOFileEntry* entry = nullptr)
{
    PS1::ISOFileEntry e;
    if (name.empty() || !disc.FindFile(name, e))
        return false;
    if (entry)
        *entry = e;
    return true;
}

// The boot file named by SYSTEM.CNF's "cdrom:" line, or empty.
std::string boot_name_from_system_cnf(PS1::ISOReader& disc)
{
    char cnf[2048] = {0};
    const uint64_t got = disc.ReadFile("SYSTEM.CNF", reinterpret_cast<uint8_t*>(cnf), sizeof cnf - 1);
    if (got == 0)
        return {};
    // The lower-case copy serves only the search; it has the same length, so its offsets also fit
    // cnf, from which the name is taken in its own case.
    std::string lower(cnf, size_t(got));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const size_t at = lower.find("cdrom:");
    if (at == std::string::npos)
        return {};
    size_t k = at + 6;
    while (k < got && (cnf[k] == '\\' || cnf[k] == '/'))
        k++;
    std::string collected;
    // Stops at the version suffix or white space: cdrom:\DIR\MAIN.EXE;1 collects DIR\MAIN.EXE, and
    // file_name_part then leaves MAIN.EXE.
    while (k < got && collected.size() < 65) {
        const char c = cnf[k++];
        if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';')
            break;
        collected += c;
    }
    return file_name_part(collected);
}

bool arm_from_disc(const std::string& local_exe, uint32_t text_base, const std::string& disc_path)
{
    if (disc_path.empty())
        return false;
    PS1::ISOReader disc;
    if (!disc.Open(disc_path))
        return false;
    std::string boot = local_exe.empty() ? std::string() : file_name_part(local_exe);
    // The local name is looked up on the disc even though the local file could not be loaded;
    // SYSTEM.CNF is read only when that name is empty or absent there.
    if (boot.empty() || !on_disc(disc, boot)) {
        const std::string named = boot_name_from_system_cnf(disc);
        if (!named.empty() && on_disc(disc, named))
            boot = named;
    }
    PS1::ISOFileEntry entry;
    if (!on_disc(disc, boot, &entry) || entry.size <= kExeHeaderBytes)
        return false;
    uint8_t* whole = new (std::nothrow) uint8_t[entry.size];
    if (!whole)
        return false;
    const uint64_t got = disc.ReadFile(boot, whole, entry.size);
    // The length comes from the bytes really read, not from the directory entry. whole is a raw
    // pointer, so each return from here on must free it.
    if (got <= kExeHeaderBytes) {
        delete[] whole;
        return false;
    }
    const uint64_t length = got - kExeHeaderBytes;
    std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[length]);
    if (!text) {
        delete[] whole;
        return false;
    }
    std::memcpy(text.get(), whole + kExeHeaderBytes, length);
    delete[] whole;
    arm(text_base, std::move(text), length);
    std::printf("kelvanite: text image guard armed (0x%08X..0x%08X, disc %s)\n", text_base,
                uint32_t(text_base + length), boot.c_str());
    return true;
}

} // namespace

void arm_text_image_guard(const std::string& local_exe, uint32_t text_base, const std::string& disc_path)
{
    if (arm_from_local(local_exe, text_base))
        return;
    if (arm_from_disc(local_exe, text_base, disc_path))
        return;
    std::printf("kelvanite: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) "
                "\xE2\x80\x94 native text dispatch will be conservative\n");
}

// Boot executable text guard. The disc's boot executable is the one the
// console boots, found by the same rule as the BIOS's shell.
#include "host/startup/boot_exe_guard.h"

#include "config/host_paths.h"
#include "core/dirty_ram.h"
#include "devices/disc/disc_boot_file.h"
#include "devices/disc/disc_iso_reader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace {

constexpr uint64_t kExeHeaderBytes = 2048;

// The image the guest-memory layer compares with; it keeps only a pointer,
// so the image armed last lives here and arming again frees the one before.
std::unique_ptr<uint8_t[]> s_armed;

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

// The text of a disc file from its first sector on; false when it is not
// there whole.
bool arm_disc_file(PS1::ISOReader& disc, uint32_t lba, uint32_t size, uint32_t text_base, const std::string& name)
{
    if (size <= kExeHeaderBytes)
        return false;
    const uint64_t length = uint64_t(size) - kExeHeaderBytes;
    std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[length]);
    if (!text)
        return false;
    uint8_t sector[2048];
    for (uint64_t done = 0, k = 1; done < length; k++) {
        if (uint64_t(lba) + k > UINT32_MAX || !disc.ReadSector(lba + uint32_t(k), sector))
            return false;
        const uint64_t take = length - done < sizeof sector ? length - done : sizeof sector;
        std::memcpy(text.get() + done, sector, size_t(take));
        done += take;
    }
    arm(text_base, std::move(text), length);
    std::printf("kelvanite: text image guard armed (0x%08X..0x%08X, disc %s)\n", text_base,
                uint32_t(text_base + length), name.c_str());
    return true;
}

bool arm_from_disc(const std::string& local_exe, uint32_t text_base, const std::string& disc_path)
{
    if (disc_path.empty())
        return false;
    PS1::ISOReader disc;
    if (!disc.Open(disc_path))
        return false;
    // the title's own executable by name, else the one the console boots
    PS1::ISOFileEntry named;
    const std::string local_name = local_exe.empty() ? std::string() : file_name_part(local_exe);
    if (on_disc(disc, local_name, &named))
        return arm_disc_file(disc, named.lba, named.size, text_base, local_name);
    KelvaniteV4::DiscBootFile boot;
    if (KelvaniteV4::find_disc_boot_file(disc, boot) != KelvaniteV4::DiscBootResult::found)
        return false;
    return arm_disc_file(disc, boot.lba, boot.size, text_base, boot.name);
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

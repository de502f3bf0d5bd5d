// The save-state sections of the devices: the sound processor, its RAM and
// its CD input, the drive, the serial port and the motion decoder.
#include "devices/devices_state_rows.h"

#include <string.h>

#include "core/state_sections.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_snapshot.h"
#include "devices/spu/spu.h"

namespace {

uint32_t spu_size(void) { return (uint32_t)spu_snapshot_bytes(); }
int spu_write(uint8_t* out, const CPUState*)
{
    spu_snapshot_write(out);
    return 1;
}
int spu_check(const uint8_t* d, uint32_t n, char*, size_t) { return spu_snapshot_validate(d, n); }
int spu_read(const uint8_t* d, uint32_t n, CPUState*) { return spu_snapshot_read(d, n) != 0; }
const PsxStateSection kSpu = {PSX_SECTION_SPU, "SPU", PSX_STATE_REQUIRED, PSX_STATE_TIME_OTHER, nullptr, spu_size,
                              nullptr, spu_write, nullptr, spu_check, spu_read};

const uint8_t* spu_ram_bytes(void) { return spu_get_ram_ptr(); }
int spu_ram_read(const uint8_t* d, uint32_t n, CPUState*)
{
    if (n != spu_get_ram_bytes() || !spu_get_ram_ptr())
        return 0;
    memcpy(spu_get_ram_ptr(), d, n);
    return 1;
}
const PsxStateSection kSpuRam = {PSX_SECTION_SPU_RAM, "SPU RAM", PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED,
                                 PSX_STATE_TIME_SPU_RAM, nullptr, spu_get_ram_bytes, spu_ram_bytes, nullptr, nullptr,
                                 nullptr, spu_ram_read};

int cdrom_write(uint8_t* out, const CPUState*)
{
    cdrom_snapshot_write(out);
    return 1;
}
int cdrom_check(const uint8_t* d, uint32_t n, char*, size_t) { return cdrom_snapshot_validate(d, n); }
int cdrom_read(const uint8_t* d, uint32_t n, CPUState*) { return cdrom_snapshot_read(d, n) != 0; }
const PsxStateSection kCdrom = {PSX_SECTION_CDROM, "CD-ROM", PSX_STATE_REQUIRED, PSX_STATE_TIME_OTHER, nullptr,
                                cdrom_snapshot_bytes, nullptr, cdrom_write, nullptr, cdrom_check, cdrom_read};

int sio_write(uint8_t* out, const CPUState*)
{
    sio_snapshot_write(out);
    return 1;
}
int sio_check(const uint8_t* d, uint32_t n, char*, size_t) { return sio_snapshot_validate(d, n); }
int sio_read(const uint8_t* d, uint32_t n, CPUState*) { return sio_snapshot_read(d, n) != 0; }
const PsxStateSection kSio = {PSX_SECTION_SIO, "serial port", PSX_STATE_REQUIRED, PSX_STATE_TIME_OTHER, nullptr,
                              sio_snapshot_bytes, nullptr, sio_write, nullptr, sio_check, sio_read};

int mdec_write(uint8_t* out, const CPUState*)
{
    mdec_snapshot_write(out);
    return 1;
}
int mdec_check(const uint8_t* d, uint32_t n, char*, size_t) { return mdec_snapshot_validate(d, n); }
int mdec_read(const uint8_t* d, uint32_t n, CPUState*) { return mdec_snapshot_read(d, n) != 0; }
const PsxStateSection kMdec = {PSX_SECTION_MDEC, "MDEC", PSX_STATE_REQUIRED, PSX_STATE_TIME_OTHER, nullptr,
                               mdec_snapshot_bytes, nullptr, mdec_write, nullptr, mdec_check, mdec_read};

uint32_t spu_cd_size(void) { return (uint32_t)spu_cd_snapshot_bytes(); }
int spu_cd_write(uint8_t* out, const CPUState*)
{
    spu_cd_snapshot_write(out);
    return 1;
}
int spu_cd_check(const uint8_t* d, uint32_t n, char*, size_t) { return spu_cd_snapshot_validate(d, n); }
int spu_cd_read(const uint8_t* d, uint32_t n, CPUState*) { return spu_cd_snapshot_read(d, n) != 0; }
const PsxStateSection kSpuCd = {PSX_SECTION_SPU_CD, "SPU CD input", 0, PSX_STATE_TIME_OTHER, nullptr, spu_cd_size,
                                nullptr, spu_cd_write, nullptr, spu_cd_check, spu_cd_read};

} // namespace

extern "C" void devices_state_rows_install(void)
{
    psx_state_set_section(PSX_STATE_AT_SPU, &kSpu);
    psx_state_set_section(PSX_STATE_AT_SPU_RAM, &kSpuRam);
    psx_state_set_section(PSX_STATE_AT_CDROM, &kCdrom);
    psx_state_set_section(PSX_STATE_AT_SIO, &kSio);
    psx_state_set_section(PSX_STATE_AT_MDEC, &kMdec);
    psx_state_set_section(PSX_STATE_AT_SPU_CD, &kSpuCd);
}

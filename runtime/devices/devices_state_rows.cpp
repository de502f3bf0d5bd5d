// The save-state sections of the devices: the sound processor, its RAM and
// its CD input, the drive, the serial port and the motion decoder.
#include "devices/devices_state_rows.h"

#include <string.h>

#include "core/state_section_forms.h"
#include "core/state_sections.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_snapshot.h"
#include "devices/spu/spu.h"

namespace {

using psx_state_forms::device_section;

// Built from the sound processor's four snapshot functions: size, write, validate and read. The
// flag marks the section as one a state must contain.
const PsxStateSection kSpu = device_section<spu_snapshot_bytes, spu_snapshot_write, spu_snapshot_validate,
                                            spu_snapshot_read>(PSX_SECTION_SPU, "SPU", PSX_STATE_REQUIRED);

const uint8_t* spu_ram_bytes(void) { return spu_get_ram_ptr(); }
// Copies a saved image over the sound RAM. Returns 1 on success and 0 when the section is refused.
int spu_ram_read(const uint8_t* d, uint32_t n, CPUState*)
{
    // Checked before the copy, so a wrong size or absent RAM leaves the present contents
    // untouched.
    if (n != spu_get_ram_bytes() || !spu_get_ram_ptr())
        return 0;
    memcpy(spu_get_ram_ptr(), d, n);
    return 1;
}
// Spelled out by hand because the RAM is one flat block: the row gives its size and address
// directly and has no validate step of its own, the size being checked in spu_ram_read.
const PsxStateSection kSpuRam = {PSX_SECTION_SPU_RAM, "SPU RAM", PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED,
                                 PSX_STATE_TIME_SPU_RAM, nullptr, spu_get_ram_bytes, spu_ram_bytes, nullptr, nullptr,
                                 nullptr, spu_ram_read};

const PsxStateSection kCdrom = device_section<cdrom_snapshot_bytes, cdrom_snapshot_write, cdrom_snapshot_validate,
                                              cdrom_snapshot_read>(PSX_SECTION_CDROM, "CD-ROM", PSX_STATE_REQUIRED);
const PsxStateSection kSio = device_section<sio_snapshot_bytes, sio_snapshot_write, sio_snapshot_validate,
                                            sio_snapshot_read>(PSX_SECTION_SIO, "serial port", PSX_STATE_REQUIRED);
const PsxStateSection kMdec = device_section<mdec_snapshot_bytes, mdec_snapshot_write, mdec_snapshot_validate,
                                             mdec_snapshot_read>(PSX_SECTION_MDEC, "MDEC", PSX_STATE_REQUIRED);
// Older states lack the sound processor's CD input.
const PsxStateSection kSpuCd = device_section<spu_cd_snapshot_bytes, spu_cd_snapshot_write, spu_cd_snapshot_validate,
                                              spu_cd_snapshot_read>(PSX_SECTION_SPU_CD, "SPU CD input", 0);

} // namespace

// Puts each section into its own slot of the core's table. The core is given addresses, which stay
// good because the rows are constants that live as long as the program.
extern "C" void devices_state_rows_install(void)
{
    psx_state_set_section(PSX_STATE_AT_SPU, &kSpu);
    psx_state_set_section(PSX_STATE_AT_SPU_RAM, &kSpuRam);
    psx_state_set_section(PSX_STATE_AT_CDROM, &kCdrom);
    psx_state_set_section(PSX_STATE_AT_SIO, &kSio);
    psx_state_set_section(PSX_STATE_AT_MDEC, &kMdec);
    psx_state_set_section(PSX_STATE_AT_SPU_CD, &kSpuCd);
}

// The device rows the core holds and the rows of absent devices: a serial
// port with nothing plugged in, no drive loading, an SPU whose control word
// reads 0, a GPU that ignores VBlanks and list walks, no precision shadows.
#include "core/device_rows.h"

#include <string.h>

namespace {

void no_tick(uint32_t) {}
int no_handoff(uint32_t, uint32_t) { return 0; }
uint32_t no_seq() { return 0; }
int no_card() { return 0; }
int pure_read(uint32_t) { return 1; }
const PsxSerialRow kNoSerial = {no_tick, no_handoff, no_seq, no_card, pure_read};

int not_loading() { return 0; }
int32_t no_setloc() { return -1; }
void empty_snapshot(CdromDebugState* record)
{
    if (record)
        memset(record, 0, sizeof *record);
}
const PsxCdromRow kNoCdrom = {not_loading, no_setloc, empty_snapshot};

uint32_t zero_ctrl() { return 0; }
const PsxSpuRow kNoSpu = {zero_ctrl};

void nothing() {}
void nothing_at(uint32_t) {}
void nothing_at2(uint32_t, uint32_t) {}
void nothing_rank(int32_t) {}
const PsxGpuRow kNoGpu = {nothing, nothing, nothing, nothing, nothing_at, nothing_at2, nothing_at2, nothing_at2,
                          nothing_rank, nullptr};

const PsxPrecisionRow kNoPrecision = {nothing_at};

} // namespace

extern "C" {

const PsxSerialRow* g_psx_serial = &kNoSerial;
const PsxCdromRow* g_psx_cdrom = &kNoCdrom;
const PsxSpuRow* g_psx_spu = &kNoSpu;
const PsxGpuRow* g_psx_gpu = &kNoGpu;
const PsxPrecisionRow* g_psx_precision = &kNoPrecision;

void psx_set_serial_row(const PsxSerialRow* row) { g_psx_serial = row ? row : &kNoSerial; }
void psx_set_cdrom_row(const PsxCdromRow* row) { g_psx_cdrom = row ? row : &kNoCdrom; }
void psx_set_spu_row(const PsxSpuRow* row) { g_psx_spu = row ? row : &kNoSpu; }
void psx_set_gpu_row(const PsxGpuRow* row) { g_psx_gpu = row ? row : &kNoGpu; }
void psx_set_precision_row(const PsxPrecisionRow* row) { g_psx_precision = row ? row : &kNoPrecision; }

void psx_reset_device_rows(void)
{
    g_psx_serial = &kNoSerial;
    g_psx_cdrom = &kNoCdrom;
    g_psx_spu = &kNoSpu;
    g_psx_gpu = &kNoGpu;
    g_psx_precision = &kNoPrecision;
}

} // extern "C"

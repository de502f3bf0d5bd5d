// DMA diagnostic rings: register trace, CD-ROM transfer history and the CD
// load log, with their readers for the inspection server.
#include <string.h>

#include "core/dma.h"
#include "core/dma_debug.h"
#include "core/dma_internal.h"

namespace dma_internal {
namespace {

// Each ring is a fixed array indexed by a running count modulo its size, so a new record
// overwrites the oldest once the ring is full. The register trace and the load log store a record
// at once, while a CD-ROM transfer is built up in a separate entry between cd_history_open and
// cd_history_close and reaches its ring only at the close. The trace and history readers copy out
// the newest records in order of age, oldest first; the load log is read by index instead.
DmaTraceRecord dma_trace[16384];
uint64_t dma_trace_seq;

CdromDmaHistoryEntry cdrom_dma_history[8192];
uint64_t cdrom_dma_history_seq;
CdromDmaHistoryEntry cdrom_dma_active_entry;
int cdrom_dma_history_active;

struct CdLoadLogEntry {
    int32_t lba;
    uint32_t address;
    uint32_t bytes;
};
CdLoadLogEntry cd_dma_log[65536];
uint32_t cd_dma_log_total;
uint32_t cd_dma_log_head;

} // namespace

// Call it after the register change: the after fields come from the live dicr and i_stat, while
// the caller passes the values from before. A ch of 7 or more is accepted and records zeros for
// the channel registers.
void trace_record(uint32_t kind, uint32_t ch, uint32_t words, uint32_t reg, uint32_t value,
                  uint32_t mask, uint32_t dicr_before, uint32_t istat_before) {
    DmaTraceRecord& r = dma_trace[dma_trace_seq % 16384];
    r.seq = dma_trace_seq++;
    r.frame = (uint32_t)s_frame_count;
    r.kind = kind;
    r.channel = ch;
    r.words = words;
    r.reg_addr = reg;
    r.value = value;
    r.byte_mask = mask;
    const Channel* c = ch < 7 ? &channels[ch] : nullptr;
    r.madr = c ? c->madr : 0;
    r.bcr = c ? c->bcr : 0;
    r.chcr = c ? c->chcr : 0;
    r.dpcr = dpcr;
    // Bit 31 is not stored, so it is computed here: 0x01800000 has the master enable and one flag
    // set and is recorded as 0x81800000.
    r.dicr_before = dicr_with_master(dicr_before);
    r.dicr_after = dicr_with_master(dicr);
    r.istat_before = istat_before;
    r.istat_after = i_stat;
    r.func = g_debug_current_func_addr;
    r.last_store_pc = g_debug_last_store_pc;
}

void cd_history_open(uint32_t start, uint32_t words) {
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    memset(&e, 0, sizeof e);
    // The number is taken here but advanced only at the close, so an entry that is dropped leaves
    // no gap in the sequence.
    e.seq = cdrom_dma_history_seq;
    e.frame = (uint32_t)s_frame_count;
    e.start_addr = e.cur_addr = start;
    e.words_requested = words;
    e.bcr = channels[3].bcr;
    e.chcr = channels[3].chcr;
    e.dpcr_start = dpcr;
    e.dicr_start = dicr_with_master(dicr);
    e.istat_start = i_stat;
    e.func = g_debug_current_func_addr;
    e.last_store_pc = g_debug_last_store_pc;
    g_psx_cdrom->debug_snapshot(&e.drive);
    cdrom_dma_history_active = 1;
}

void cd_history_word(uint32_t address, uint32_t word) {
    if (!cdrom_dma_history_active) return;
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    if (e.words_moved < 16) e.first_words[e.words_moved] = word;
    // Once 20 words have moved, slots 0 to 3 hold words 16 to 19, and slot 4 holds the oldest one
    // kept, word 4.
    e.last_words[e.words_moved % 16] = word;
    e.words_moved++;
    e.cur_addr = address;
}

void cd_history_close(bool completed) {
    if (!cdrom_dma_history_active) return;
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    e.completed = completed ? 1 : 0;
    e.dpcr_end = dpcr;
    e.dicr_end = dicr_with_master(dicr);
    e.istat_end = i_stat;
    cdrom_dma_history[cdrom_dma_history_seq % 8192] = e;
    cdrom_dma_history_seq++;
    cdrom_dma_history_active = 0;
}

void cd_log_add(int32_t lba, uint32_t address, uint32_t bytes) {
    cd_dma_log[cd_dma_log_head] = {lba, address, bytes};
    // The head stays equal to the total modulo 65536, since both start at 0 and advance together;
    // cd_dma_log_get_entry relies on this to find an entry by its index.
    cd_dma_log_head = (cd_dma_log_head + 1) % 65536;
    cd_dma_log_total++;
}

void cd_history_forget() { cdrom_dma_history_active = 0; }

void trace_reset() {
    dma_debug_clear_trace();
    dma_debug_clear_cdrom_history();
    memset(cd_dma_log, 0, sizeof cd_dma_log);
    cd_dma_log_total = cd_dma_log_head = 0;
}

} // namespace dma_internal

using namespace dma_internal;

uint32_t cd_dma_log_get_total(void) { return cd_dma_log_total; }

void cd_dma_log_get_entry(uint32_t index, int32_t* lba, uint32_t* address, uint32_t* bytes) {
    // With a total of 70000 the log still holds entries 4464 to 69999; index 4463 is 65537 back,
    // so it reads as lba -1 with zeros.
    const bool valid = index < cd_dma_log_total && cd_dma_log_total - index <= 65536u;
    const CdLoadLogEntry e = valid ? cd_dma_log[index % 65536] : CdLoadLogEntry{-1, 0, 0};
    if (lba) *lba = e.lba;
    if (address) *address = e.address;
    if (bytes) *bytes = e.bytes;
}


uint32_t dma_debug_get_trace(DmaTraceRecord* out, uint32_t max) {
    const uint64_t avail = dma_trace_seq < 16384 ? dma_trace_seq : 16384;
    const uint32_t n = (uint32_t)(max < avail ? max : avail);
    // With dma_trace_seq at 20000 and max at 100, this copies records 19900 to 19999, starting at
    // slot 3516.
    for (uint32_t i = 0; i < n; ++i) out[i] = dma_trace[(dma_trace_seq - n + i) % 16384];
    return n;
}

uint64_t dma_debug_trace_total(void) { return dma_trace_seq; }
uint64_t dma_debug_cdrom_history_total(void) { return cdrom_dma_history_seq; }

void dma_debug_clear_trace(void) {
    memset(dma_trace, 0, sizeof dma_trace);
    dma_trace_seq = 0;
}

uint32_t dma_debug_get_cdrom_history(CdromDmaHistoryEntry* out, uint32_t max) {
    const uint64_t seq = cdrom_dma_history_seq;
    const uint64_t avail = seq < 8192 ? seq : 8192;
    const uint32_t n = (uint32_t)(max < avail ? max : avail);
    for (uint32_t i = 0; i < n; ++i) out[i] = cdrom_dma_history[(seq - n + i) % 8192];
    return n;
}

void dma_debug_clear_cdrom_history(void) {
    memset(cdrom_dma_history, 0, sizeof cdrom_dma_history);
    cdrom_dma_history_seq = 0;
    cdrom_dma_history_active = 0;
}


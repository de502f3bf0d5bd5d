// Always-on ring of emulated hardware events (interrupt delivery and gating,
// DMA, scheduled device events) with the guest code position and execution
// mode of each.
#include <cstdio>
#include <cstring>

#include "diagnostics/diag_neighbours.h"
#include "diagnostics/hw_trace.h"

namespace {

// Keeps the latest EVENT_RING_SIZE events in a fixed array, where a new event overwrites the
// oldest. Both record calls go through append, which numbers the event from s_seq and samples the
// clock, interrupt registers and code position through the neighbours unit. The two dumps count
// back from s_seq to the oldest event still held and print forward in one shared record format.
EventRingRecord s_ring[EVENT_RING_SIZE];
uint64_t s_seq = 0;

const char *kind_name(uint16_t kind) {
    static const char *const names[] = {"NONE",     "IRQ_DELIVER", "IRQ_GATE", "ISTAT_RAISE",
                                        "ISTAT_CHANGE", "DMA_KICK", "DMA_DONE", "MODE",
                                        "DMA_SCHED", "ENQ",         "DEQ"};
    // A new kind needs both a name in the table and a higher bound here, or it prints as NONE.
    return kind <= 10 ? names[kind] : "NONE";
}

const char *mode_name(uint8_t mode) {
    switch (mode) {
    case 1: return "STATIC";
    case 2: return "NATIVE_OVERLAY";
    case 3: return "INTERP";
    default: return "UNKNOWN";
    }
}

int append(uint32_t kind, uint32_t detail, uint32_t aux) {
    const uint64_t n = s_seq++;
    // The mask works as a modulo because the size is a power of two: with 8 slots, event 9 would
    // land in slot 1.
    EventRingRecord &r = s_ring[n & (EVENT_RING_SIZE - 1)];
    r.seq = n;
    r.cycle = diag_nb_guest_cycle();
    r.pc = diag_nb_last_store_pc();
    r.func = diag_nb_current_func();
    r.ovl = diag_nb_overlay_inprogress();
    r.istat = diag_nb_istat();
    r.imask = diag_nb_imask();
    r.aux = aux;
    r.kind = static_cast<uint16_t>(kind);
    // An overlay in progress outranks the interpreter. The neighbour answers 0 for overlays at
    // present, so the result is 3 while interpreting and 1 otherwise.
    const uint8_t mode = r.ovl ? 2 : (diag_nb_interp_active() ? 3 : 1);
    r.mode = mode;
    // Only the low 8 bits are kept, so 0x1FF is stored as 0xFF; wider values belong in aux.
    r.detail = static_cast<uint8_t>(detail);
    return mode;
}

constexpr const char *kRecordFormat =
    "{\"seq\":%llu,\"cycle\":%llu,\"kind\":\"%s\",\"mode\":\"%s\",\"pc\":\"0x%08X\",\"func\":\"0x%08X\","
    "\"ovl\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"detail\":%u,\"aux\":\"0x%08X\"}";

int format_record(char *out, size_t size, const EventRingRecord &r) {
    return std::snprintf(out, size, kRecordFormat, (unsigned long long)r.seq, (unsigned long long)r.cycle,
                         kind_name(r.kind), mode_name(r.mode), r.pc, r.func, r.ovl, r.istat, r.imask,
                         (unsigned)r.detail, r.aux);
}

}  // namespace

extern "C" {

int event_ring_record(uint32_t kind, uint32_t detail) { return append(kind, detail, 0); }
int event_ring_record_aux(uint32_t kind, uint32_t detail, uint32_t aux) { return append(kind, detail, aux); }

void event_ring_clear(void) {
    std::memset(s_ring, 0, sizeof s_ring);
    s_seq = 0;
}

// Returns the number of events printed, or -1 when the file cannot be opened; a null path selects
// the default name.
int event_ring_dump_file(const char *path) {
    std::FILE *f = std::fopen(path ? path : "event_ring.json", "w");
    if (!f) return -1;
    const uint64_t total = s_seq;
    const uint64_t held = total < EVENT_RING_SIZE ? total : EVENT_RING_SIZE;
    std::fputs("[", f);
    char line[512];
    for (uint64_t i = total - held; i < total; ++i) {
        format_record(line, sizeof line, s_ring[i & (EVENT_RING_SIZE - 1)]);
        if (i != total - held) std::fputs(",\n", f);
        std::fputs(line, f);
    }
    std::fputs("]\n", f);
    std::fclose(f);
    return static_cast<int>(held);
}

// Returns the text length, not an event count. An n below 1 asks for the last 256 events.
int event_ring_dump_json(char *buffer, size_t size, int n) {
    if (!buffer || size == 0) return 0;
    const uint64_t total = s_seq;
    const uint64_t want = n < 1 ? 256 : static_cast<uint64_t>(n);
    uint64_t held = total < EVENT_RING_SIZE ? total : EVENT_RING_SIZE;
    if (held > want) held = want;
    size_t pos = 0;
    auto put = [&](int len) {
        if (len > 0) pos += static_cast<size_t>(len);
        // snprintf returns the length it wanted, which can pass the end, so pos is held at the
        // last byte and size - pos never drops below 1.
        if (pos >= size) pos = size - 1;
    };
    put(std::snprintf(buffer, size, "{\"total\":%llu,\"events\":[", (unsigned long long)total));
    bool first = true;
    // The 600 bytes leave room for a comma, one record and the closing brackets: with size 1000,
    // no event starts once pos reaches 400. Testing size first keeps the unsigned subtraction from
    // wrapping.
    for (uint64_t i = total - held; i < total && size > 600 && pos < size - 600; ++i) {
        if (!first) put(std::snprintf(buffer + pos, size - pos, ","));
        first = false;
        put(format_record(buffer + pos, size - pos, s_ring[i & (EVENT_RING_SIZE - 1)]));
    }
    put(std::snprintf(buffer + pos, size - pos, "]}"));
    return static_cast<int>(pos);
}

}  // extern "C"

// The I/O page 0x1F801000-0x1F803FFF: the register tables for 32-, 16- and
// 8-bit reads and writes, the memory-control and RAM-size storage, the
// interrupt status acknowledge and mask write with its trace, and the common
// steps (render-pass read gate, device sync, counters, traces) around them.
#include "core/bus_ports.h"
#include "core/device_rows.h"
#include "core/memory_deps.h"
#include "core/memory_internal.h"
#include "core/guest_tty.h"
#include "config/psx_switches.h"

namespace {

// Expansion region 2: transmit holding register of the DUART's channel A.
constexpr uint32_t kTtyTransmit = 0x1F802023u;


uint32_t mem_ctrl[16];
uint32_t ram_size_reg;
// Serial port 1's mode, control, spare and baud-rate registers, which
// nothing behind the port drives but which keep what was written.
uint16_t sio1_regs[4];

// The register a CPU byte/halfword store drives onto the bus, set only while
// that store's accessor call runs (host and DMA writes never see it).
uint32_t s_store_reg;
bool s_store_reg_live;

// What a narrow write to a 32-bit register stores: the CPU's whole register
// in the addressed lane when a CPU store is on the bus, else just the lane.
inline uint32_t wide_value(uint32_t value, uint32_t phys, uint32_t w, uint32_t* lane) {
    if (s_store_reg_live) {
        *lane = 0xFFFFFFFFu;
        return s_store_reg << (w == 2 ? ((phys & 2u) ? 16u : 0u) : 8u * (phys & 3u));
    }
    const uint32_t s = w == 2 ? ((phys & 2u) ? 16u : 0u) : 8u * (phys & 3u);
    const uint32_t m = w == 2 ? 0xFFFFu : 0xFFu;
    *lane = m << s;
    return (value & m) << s;
}

PsxImaskTraceRecord s_imask_trace[PSX_IMASK_TRACE_SIZE];
uint32_t imask_trace_idx;
uint64_t imask_trace_count;
uint32_t imask_bit7_set_count;
uint32_t imask_bit7_clear_count;

inline uint32_t lane_shift(uint32_t phys, uint32_t w) {
    return w == 2 ? ((phys & 2u) ? 16u : 0u) : w == 1 ? 8u * (phys & 3u) : 0u;
}
inline uint32_t lane_mask(uint32_t w) { return w == 4 ? 0xFFFFFFFFu : w == 2 ? 0xFFFFu : 0xFFu; }
inline uint32_t lane_of(uint32_t x, uint32_t phys, uint32_t w) { return (x >> lane_shift(phys, w)) & lane_mask(w); }
inline uint32_t merge(uint32_t x, uint32_t value, uint32_t phys, uint32_t w) {
    if (w == 4) return value;
    const uint32_t s = lane_shift(phys, w);
    const uint32_t m = lane_mask(w);
    return (x & ~(m << s)) | ((value & m) << s);
}

uint32_t openbus_read() {
    ++g_io_openbus_reads;
    return 0;
}
void openbus_write() { ++g_io_openbus_writes; }

// An empty port: open bus.
uint32_t empty_port_read(uint32_t) { return openbus_read(); }
void empty_port_write(uint32_t, uint32_t) { openbus_write(); }
const PsxIoPort kEmptyPort = {"open bus", empty_port_read, empty_port_write};

const PsxIoPort* s_ports[PSX_IO_PORT_COUNT] = {&kEmptyPort, &kEmptyPort, &kEmptyPort, &kEmptyPort, &kEmptyPort};

inline uint32_t port_read(uint32_t id, uint32_t phys) { return s_ports[id]->read(phys); }
inline void port_write(uint32_t id, uint32_t phys, uint32_t value) { s_ports[id]->write(phys, value); }

void istat_acknowledge(uint32_t value, uint32_t phys, uint32_t w) {
    const uint32_t s = lane_shift(phys, w);
    const uint32_t before = i_stat;
    const uint32_t clear = before & (lane_mask(w) << s) & 0x7FFu & ~(value << s);
    i_stat = before & ~clear;
    if ((before & 1u) && !(i_stat & 1u)) ++g_vblank_ack_count;
    psx_irq_refresh_cause_ip2();
}

// The table lookup of a read; w is 4, 2 or 1. Values are not yet truncated.
uint32_t io_read(uint32_t phys, uint32_t w) {
    if (phys < 0x1F801040u) {  // memory control
        const uint32_t word = mem_ctrl[(phys - 0x1F801000u) >> 2];
        return w == 4 ? word : lane_of(word, phys, w);
    }
    if (phys < 0x1F801050u) {
        if (w == 1) return port_read(PSX_IO_SIO, phys & ~3u) & 0xFFu;
        // a word read takes both halfword registers: mode and control, the
        // spare one and the baud rate
        if (w == 4 && (phys == 0x1F801048u || phys == 0x1F80104Cu))
            return port_read(PSX_IO_SIO, phys) | port_read(PSX_IO_SIO, phys + 2) << 16;
        return port_read(PSX_IO_SIO, phys);
    }
    if (phys < 0x1F801060u) {
        if (w == 1) return openbus_read();
        const uint32_t v = port_read(PSX_IO_SIO, phys);
        if (phys < 0x1F801058u) return v;
        const uint32_t i = (phys - 0x1F801058u) >> 1;
        return w == 4 ? sio1_regs[i] | (uint32_t)sio1_regs[i + 1] << 16 : sio1_regs[i];
    }
    if (phys < 0x1F801064u) {
        if (w == 4 && phys != 0x1F801060u) return openbus_read();
        return w == 4 ? ram_size_reg : lane_of(ram_size_reg, phys, w);
    }
    if (phys < 0x1F801070u) return openbus_read();
    if (phys < 0x1F801074u) {
        if (!g_psx_render_pass_active) g_psx_serial->tick(0);
        return w == 4 ? i_stat : lane_of(i_stat, phys, w);
    }
    if (phys < 0x1F801078u) return w == 4 ? i_mask : lane_of(i_mask, phys, w);
    if (phys < 0x1F801080u) return openbus_read();
    if (phys < 0x1F801100u) return w == 4 ? dma_read(phys) : lane_of(dma_read(phys & ~3u), phys, w);
    if (phys < 0x1F801130u) return w == 1 ? openbus_read() : timers_bus_read(phys);
    if (phys >= 0x1F801800u && phys < 0x1F801804u) return w == 2 ? openbus_read() : port_read(PSX_IO_CDROM, phys);
    if (phys == 0x1F801810u) return w == 4 ? port_read(PSX_IO_GPU, phys) : openbus_read();
    if (phys == 0x1F801814u) return w == 4 ? port_read(PSX_IO_GPU, phys) : openbus_read();
    if (phys >= 0x1F801820u && phys < 0x1F801828u) {
        if (w == 4) return (phys == 0x1F801820u || phys == 0x1F801824u) ? port_read(PSX_IO_MDEC, phys) : openbus_read();
        return lane_of(port_read(PSX_IO_MDEC, phys & ~3u), phys, w);
    }
    if (phys >= 0x1F801C00u && phys < 0x1F802000u) return w == 1 ? openbus_read() : port_read(PSX_IO_SPU, phys);
    // expansion 2: nothing answers here, the pulled-up bus reads all ones
    if (phys >= 0x1F802000u && phys < 0x1F804000u) return 0xFFFFFFFFu;
    return openbus_read();
}

void io_write(uint32_t phys, uint32_t value, uint32_t w) {
    const uint32_t v = value & lane_mask(w);
    if (phys < 0x1F801040u) {
        uint32_t& word = mem_ctrl[(phys - 0x1F801000u) >> 2];
        if (w == 4) {
            word = v;
        } else {
            uint32_t lane;
            const uint32_t x = wide_value(value, phys, w, &lane);
            word = (word & ~lane) | (x & lane);
        }
        return;
    }
    if (phys < 0x1F801060u) {
        port_write(PSX_IO_SIO, w == 1 ? (phys & ~3u) : phys, v);
        if (phys >= 0x1F801058u && w != 1) {
            const uint32_t i = (phys - 0x1F801058u) >> 1;
            sio1_regs[i] = (uint16_t)v;
            if (w == 4) sio1_regs[i + 1] = (uint16_t)(v >> 16);
        }
        return;
    }
    if (phys < 0x1F801064u) {
        if (w == 4 && phys != 0x1F801060u) return openbus_write();
        ram_size_reg = merge(ram_size_reg, v, phys, w);
        return;
    }
    if (phys < 0x1F801070u) return openbus_write();
    if (phys < 0x1F801074u) {
        if (w == 4 || !s_store_reg_live) return istat_acknowledge(v, phys, w);
        uint32_t lane;
        return istat_acknowledge(wide_value(value, phys, w, &lane), phys & ~3u, 4);
    }
    if (phys < 0x1F801078u) {
        if (w == 4) return interrupt_write_mask_masked(v, 0xFFFFFFFFu, 32);
        uint32_t lane;
        const uint32_t x = wide_value(value, phys, w, &lane);
        return interrupt_write_mask_masked(x, lane, s_store_reg_live ? 32 : w * 8);
    }
    if (phys < 0x1F801080u) return openbus_write();
    if (phys < 0x1F801100u) {
        if (w == 4) {
            dma_write(phys, v);
        } else {
            uint32_t lane;
            const uint32_t x = wide_value(value, phys, w, &lane);
            if (lane == 0xFFFFFFFFu) dma_write(phys & ~3u, x);
            else dma_write_masked(phys & ~3u, x, lane);
        }
        return;
    }
    if (phys < 0x1F801130u) {
        if (s_store_reg_live && w != 4) {
            uint32_t lane;
            timers_bus_write(phys & ~3u, wide_value(value, phys, w, &lane));
        } else if (w == 1) {
            const uint32_t base = phys & ~3u;
            timers_bus_write(base, merge(timers_read(base), v, phys, 1));
        } else {
            timers_bus_write(phys, v);
        }
        return;
    }
    if (phys >= 0x1F801800u && phys < 0x1F801804u) {
        if (w == 2) return openbus_write();
        port_write(PSX_IO_CDROM, phys, v);
        return;
    }
    if (phys == 0x1F801810u) {
        if (w != 4) return openbus_write();
        port_write(PSX_IO_GPU, phys, v);
        return;
    }
    if (phys == 0x1F801814u) {
        if (w != 4) return openbus_write();
        port_write(PSX_IO_GPU, phys, v);
        return;
    }
    if (phys >= 0x1F801820u && phys < 0x1F801828u) {
        if (w == 4) {
            if (phys == 0x1F801820u || phys == 0x1F801824u) port_write(PSX_IO_MDEC, phys, v);
            else openbus_write();
            return;
        }
        const uint32_t base = phys & ~3u;
        port_write(PSX_IO_MDEC, base, merge(port_read(PSX_IO_MDEC, base), v, phys, w));
        return;
    }
    if (phys >= 0x1F801C00u && phys < 0x1F802000u) {
        if (w == 1) return openbus_write();
        port_write(PSX_IO_SPU, phys, v);
        return;
    }
    if (phys >= 0x1F802000u && phys < 0x1F803000u) {
        if (w == 2) openbus_write();
        // the DUART's channel A transmit register: the debug TTY
        else if (phys == kTtyTransmit && w == 1) psx_guest_tty_putchar(int(v & 0xFFu));
        return;
    }
    openbus_write();
}

// Reads that change nothing and see a value that moves only at a device
// event or a guest write: memory control, the serial ports, RAM size, the
// interrupt controller, DMA, counter targets, the drive's status and
// interrupt registers, GPUSTAT (unless its poll count fakes VBlanks) and
// expansion 2. 2: pure only while the serial port says so (the read may
// step its access-counted interrupt delay, take the received byte or count
// a visible acknowledge down). Counts and modes, FIFOs, the SPU and the
// motion decoder are not pure.
uint32_t pure_read_kind(uint32_t phys) {
    if (phys < 0x1F801040u) return 1;
    if (phys < 0x1F801060u) return 2;
    if (phys < 0x1F801070u) return 1;
    if (phys < 0x1F801074u) return 2;  // I_STAT ticks the serial port
    if (phys < 0x1F801100u) return 1;
    if (phys < 0x1F801130u) return (phys & 0xCu) == 0x8u ? 1 : 0;
    if (phys == 0x1F801800u || phys == 0x1F801803u) return 1;
    if (phys == 0x1F801814u) return psx_switch(PSX_SW_POLLHACK_VBLANK) ? 0 : 1;
    if (phys >= 0x1F802000u && phys < 0x1F804000u) return 1;
    return 0;
}

// The serial port's data and status and the interrupt controller change
// only at device events and guest writes: their reads need no service while
// no device is due.
inline bool quiet_read(uint32_t phys) {
    return (phys >= 0x1F801040u && phys < 0x1F801048u) || (phys >= 0x1F801070u && phys < 0x1F801078u);
}

inline void io_common_steps(bool quiet = false) {
    if (quiet) psx_devices_mmio_sync_read_quiet();
    else psx_devices_mmio_sync();
    ++g_mmio_access_count;
    g_shadow_mmio_hits += (uint64_t)(int64_t)g_shadow_mmio_watch;
}

}  // namespace

extern "C" {

uint64_t g_vblank_ack_count;

void psx_bus_set_port(uint32_t id, const PsxIoPort* port) {
    if (id < PSX_IO_PORT_COUNT) s_ports[id] = port ? port : &kEmptyPort;
}
void psx_bus_reset_ports(void) {
    for (const PsxIoPort*& p : s_ports) p = &kEmptyPort;
}
const PsxIoPort* psx_bus_port(uint32_t id) { return id < PSX_IO_PORT_COUNT ? s_ports[id] : nullptr; }

uint32_t mmio_read(uint32_t phys, uint32_t w) {
    if (g_psx_render_pass_active && !render_pass_mmio_read_allowed(phys, w)) return 0;
    io_common_steps(quiet_read(phys));
    // the port's state before the read decides whether the read changes it
    const uint32_t kind = pure_read_kind(phys);
    const bool pure = kind == 1 || (kind == 2 && g_psx_serial->read_is_pure(phys));
    const uint32_t value = io_read(phys, w) & lane_mask(w);
    g_mmio_pure_read_count += pure;
    g_psx_diag->debug_server_trace_mmio_read(phys, value, (int)w);
    return value;
}

void mmio_write(uint32_t phys, uint32_t value, uint32_t w) {
    io_common_steps();
    g_psx_diag->debug_server_trace_mmio_write(phys, value & lane_mask(w), (int)w);
    io_write(phys, value, w);
}

void psx_io_store_narrow(CPUState* ctx, uint32_t address, uint32_t value, uint32_t width) {
    s_store_reg = value;
    s_store_reg_live = true;
    if (width == 1) ctx->write_byte(address, (uint8_t)value);
    else ctx->write_half(address, (uint16_t)value);
    s_store_reg_live = false;
}

// The wait of a read in an expansion region, from its delay/size register:
// each bus cycle strobes for the read delay + 1 clocks but takes two at the
// least, and is longer by the recovery and floating periods (COM0, COM2 of
// the common delay register) where the register enables them; the access's
// first bus cycle adds five clocks and the pre-strobe period (COM3). A
// 16-bit bus moves halfwords, an 8-bit one bytes.
uint32_t memory_expansion_read_cycles(uint32_t phys, uint32_t bytes) {
    uint32_t reg;
    if (phys >= 0x1F000000u && phys < 0x1F800000u) reg = mem_ctrl[2];      // 0x1F801008
    else if (phys >= 0x1F802000u && phys < 0x1F804000u) reg = mem_ctrl[7]; // 0x1F80101C
    else if (phys >= 0x1FA00000u && phys < 0x1FC00000u) reg = mem_ctrl[3]; // 0x1F80100C
    else return 0;
    const uint32_t com = mem_ctrl[8];                                      // 0x1F801020
    const uint32_t strobe = ((reg >> 4) & 0xFu) + 1u;
    uint32_t cycle = strobe < 2u ? 2u : strobe;
    if (reg & (1u << 8)) cycle += com & 0xFu;
    if (reg & (1u << 10)) cycle += (com >> 8) & 0xFu;
    uint32_t first = cycle + 5u;
    if (reg & (1u << 11)) first += (com >> 12) & 0xFu;
    const uint32_t unit = (reg & (1u << 12)) ? 2u : 1u;
    const uint32_t units = bytes > unit ? bytes / unit : 1u;
    return first + (units - 1u) * cycle;
}

uint32_t mmio_read32(uint32_t phys) { return mmio_read(phys, 4); }
void mmio_write32(uint32_t phys, uint32_t value) { mmio_write(phys, value, 4); }
void mmio_write16(uint32_t phys, uint32_t value) { mmio_write(phys, value, 2); }

void render_pass_mmio_write(uint32_t phys, uint32_t value, uint32_t width) {
    mmio_write(phys, value, width == 4 ? 4 : width == 2 ? 2 : 1);
}

void interrupt_write_mask_masked(uint32_t bits, uint32_t lane, uint32_t width) {
    const uint32_t old = i_mask;
    const uint32_t merged = old ^ ((bits ^ old) & lane);
    i_mask = merged & 0x7FFu;
    PsxImaskTraceRecord& r = s_imask_trace[imask_trace_idx];
    r.old_mask = old;
    r.new_mask = i_mask;
    r.func = g_debug_current_func_addr;
    r.store_pc = g_debug_last_store_pc;
    r.width_bits = (uint8_t)width;
    r.bit7_set = (!(old & 0x80u) && (merged & 0x80u)) ? 1 : 0;
    r.bit7_cleared = ((old & 0x80u) && !(merged & 0x80u)) ? 1 : 0;
    r.in_exception = psx_get_in_exception() ? 1 : 0;
    imask_bit7_set_count += r.bit7_set;
    imask_bit7_clear_count += r.bit7_cleared;
    imask_trace_idx = (imask_trace_idx + 1) % PSX_IMASK_TRACE_SIZE;
    ++imask_trace_count;
    (void)g_psx_serial->card_handoff_on_imask(old, i_mask);
    psx_irq_refresh_cause_ip2();
}

void memory_mmio_reset(void) {
    memset(mem_ctrl, 0, sizeof mem_ctrl);
    memset(sio1_regs, 0, sizeof sio1_regs);
    ram_size_reg = 0;
    i_stat = 0;
    i_mask = 0;
}

const PsxImaskTraceRecord* memory_get_imask_trace(uint32_t* next_out, uint64_t* total_out) {
    if (next_out) *next_out = imask_trace_idx;
    if (total_out) *total_out = imask_trace_count;
    return s_imask_trace;
}
uint32_t memory_get_imask_bit7_set_count(void) { return imask_bit7_set_count; }
uint32_t memory_get_imask_bit7_clear_count(void) { return imask_bit7_clear_count; }

}  // extern "C"

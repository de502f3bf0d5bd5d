// The controller port's save-state record. One layout description serves
// writing and reading; a read parses into a staging copy, checks it and
// only then replaces the live state, so a refused record changes nothing.
#include "devices/sio/sio_snapshot.h"

#include <cstring>

#include "devices/pads/pad_internal.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_internal.h"

namespace {

// Accepted lengths: the current record and its older forms.
constexpr uint32_t kFull = SIO_SNAPSHOT_BYTES; // with the mouse group
// Each form is a prefix of the next, so new fields go at the end under a new length. parse and
// apply compare against these sizes to learn which groups are present.
constexpr uint32_t kNoMouse = 565;             // with analog lock and device
constexpr uint32_t kJogconLite = 561;          // JogCon steering and motor command
constexpr uint32_t kNoJogcon = 557;            // rumble maps and levels
constexpr uint32_t kBase = 541;                // ends after the latched interrupt byte

// End offsets of five sections: registers (10), pad header (28 more), card data with active_device
// (437 more), timing (58 more), and the rest from the latched interrupt byte on.
constexpr uint32_t kSectionEnds[5] = {10, 38, 475, 533, kFull};

// Inclusive limits for the stored mouse movement; parse clamps to them instead of refusing the
// record.
constexpr int32_t kMouseMin = -3840;
constexpr int32_t kMouseMax = 3810;

// Staging copy between the live variables and the bytes. The order and padding of this struct do
// not matter to the format: the layout functions alone decide the byte order.
struct Record {
    uint8_t tx_data, rx_data;
    uint16_t stat, mode, ctrl, baud;
    uint8_t analog[kPadPorts];
    uint8_t connected;
    uint32_t pad_state, selected_slot;
    uint8_t response[8];
    uint8_t response_len, response_idx, current_cmd;
    uint8_t in_config[kPadPorts];
    uint8_t type_req[kPadPorts]; // low byte of the stored 16-bit field

    // The card state and the rest of its fields are stored apart, with mc_slot between them, so
    // base_fields lists them itself instead of calling transfer.
    McTransfer card; // the current transfer
    uint32_t mc_slot;
    McTransfer saved[2];

    uint32_t active_device, timing_active;
    uint32_t shift_active;
    uint8_t shift_byte;
    int32_t shift_remaining;
    uint32_t tx_buffered;
    uint8_t tx_buffer;
    uint32_t shift_ack_irq_en, tx_buffer_ack_irq_en;
    uint32_t pending_ack;
    int32_t ack_remaining;
    uint32_t pending_ack_irq_en;
    uint32_t bus_owner, bus_byte_index;
    uint32_t irq_pending;
    int32_t irq_countdown, ack_visible_reads;

    uint8_t irq_source, irq_slot, irq_delay, irq_mc_state;
    uint32_t irq_byte_seq;

    uint8_t rumble_map[kPadPorts][6];
    uint8_t rumble_small[kPadPorts], rumble_large[kPadPorts];
    int8_t jogcon_steering[kPadPorts];
    uint8_t jogcon_command[kPadPorts];
    uint8_t locked[kPadPorts], analog_device[kPadPorts];
    int16_t mouse_dx[kPadPorts], mouse_dy[kPadPorts];
    uint8_t mouse_btn[kPadPorts], mouse_held[kPadPorts];
    uint64_t mouse_ref[kPadPorts];
};

// Little-endian field access over a byte buffer; the writer and the reader
// share the layout functions below.
struct Out {
    // The cursor has no bounds check; the buffer must hold the whole record. Parameters are
    // non-const references so that the same layout templates accept both Out and In.
    uint8_t* p;
    void bytes(uint8_t* v, size_t n) { std::memcpy(p, v, n), p += n; }
    void u8(uint8_t& v) { *p++ = v; }
    void i8(int8_t& v) { *p++ = (uint8_t)v; }
    // Low byte first on any host: 0x1234 is stored as 34 12.
    void u16(uint16_t& v) { p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p += 2; }
    void i16(int16_t& v)
    {
        uint16_t u = (uint16_t)v;
        u16(u);
    }
    void u32(uint32_t& v)
    {
        for (int i = 0; i < 4; ++i) *p++ = (uint8_t)(v >> (8 * i));
    }
    void i32(int32_t& v)
    {
        uint32_t u = (uint32_t)v;
        u32(u);
    }
    void u64(uint64_t& v)
    {
        for (int i = 0; i < 8; ++i) *p++ = (uint8_t)(v >> (8 * i));
    }
    // A type request is stored sign-extended to 16 bits.
    void type_req(uint8_t& v)
    {
        // 0xFF is stored as FF FF and 2 as 02 00. In::type_req takes the low byte back.
        uint16_t u = (uint16_t)(int16_t)(int8_t)v;
        u16(u);
    }
};

struct In {
    // Reads are unchecked too. parse accepts the length before the first read, and that keeps the
    // cursor inside the data.
    const uint8_t* p;
    void bytes(uint8_t* v, size_t n) { std::memcpy(v, p, n), p += n; }
    void u8(uint8_t& v) { v = *p++; }
    void i8(int8_t& v) { v = (int8_t)*p++; }
    void u16(uint16_t& v) { v = (uint16_t)(p[0] | (p[1] << 8)), p += 2; }
    void i16(int16_t& v)
    {
        uint16_t u;
        u16(u);
        v = (int16_t)u;
    }
    void u32(uint32_t& v)
    {
        // The bytes are ORed in below, so the target has to start at zero.
        v = 0;
        // The cast comes before the shift, since a top byte of 0x80 or more would otherwise be
        // shifted into the sign bit of an int.
        for (int i = 0; i < 4; ++i) v |= (uint32_t)*p++ << (8 * i);
    }
    void i32(int32_t& v)
    {
        uint32_t u;
        u32(u);
        v = (int32_t)u;
    }
    void u64(uint64_t& v)
    {
        v = 0;
        for (int i = 0; i < 8; ++i) v |= (uint64_t)*p++ << (8 * i);
    }
    void type_req(uint8_t& v)
    {
        uint16_t u;
        u16(u);
        // The high byte is dropped without a check; request_ok later judges the low byte.
        v = (uint8_t)u;
    }
};

// One saved slot takes 143 bytes: 15 bytes of fields and the 128-byte sector. Reordering or
// resizing anything here moves every later offset.
template <class IO> void transfer(IO& io, McTransfer& t)
{
    io.u32(t.state);
    io.u8(t.cmd);
    io.u16(t.sector);
    io.u8(t.sector_msb);
    io.u8(t.sector_lsb);
    io.bytes(t.data, sizeof t.data);
    io.u32(t.data_idx);
    io.u8(t.checksum);
    io.u8(t.flag);
}

// Offsets 0..541: registers, pad header, card, timing, latched interrupt byte.
template <class IO> void base_fields(IO& io, Record& r)
{
    // The order of these calls is the file format. Writing and reading both run through it, so a
    // field cannot be placed differently in the two directions.
    io.u8(r.tx_data);
    io.u8(r.rx_data);
    io.u16(r.stat);
    io.u16(r.mode);
    io.u16(r.ctrl);
    io.u16(r.baud);
    io.bytes(r.analog, 2);
    io.u8(r.connected);
    io.u32(r.pad_state);
    io.u32(r.selected_slot);
    io.bytes(r.response, 8);
    io.u8(r.response_len);
    io.u8(r.response_idx);
    io.u8(r.current_cmd);
    io.bytes(r.in_config, 2);
    io.type_req(r.type_req[0]);
    io.type_req(r.type_req[1]);

    io.u32(r.card.state);
    // The slot number sits between the state and the command, unlike in the saved slots below.
    io.u32(r.mc_slot);
    io.u8(r.card.cmd);
    io.u16(r.card.sector);
    io.u8(r.card.sector_msb);
    io.u8(r.card.sector_lsb);
    io.bytes(r.card.data, sizeof r.card.data);
    io.u32(r.card.data_idx);
    io.u8(r.card.checksum);
    io.u8(r.card.flag);
    transfer(io, r.saved[0]);
    transfer(io, r.saved[1]);
    io.u32(r.active_device);

    // Offset 475 starts here, the third entry of kSectionEnds.
    io.u32(r.timing_active);
    io.u32(r.shift_active);
    io.u8(r.shift_byte);
    io.i32(r.shift_remaining);
    io.u32(r.tx_buffered);
    io.u8(r.tx_buffer);
    io.u32(r.shift_ack_irq_en);
    io.u32(r.tx_buffer_ack_irq_en);
    io.u32(r.pending_ack);
    io.i32(r.ack_remaining);
    io.u32(r.pending_ack_irq_en);
    io.u32(r.bus_owner);
    io.u32(r.bus_byte_index);
    io.u32(r.irq_pending);
    io.i32(r.irq_countdown);
    io.i32(r.ack_visible_reads);

    // Offset 533 starts here; these eight bytes complete the shortest accepted form.
    io.u8(r.irq_source);
    io.u8(r.irq_slot);
    io.u8(r.irq_delay);
    io.u8(r.irq_mc_state);
    io.u32(r.irq_byte_seq);
}

template <class IO> void rumble_fields(IO& io, Record& r) // 541..557
{
    io.bytes(r.rumble_map[0], 6);
    io.bytes(r.rumble_map[1], 6);
    io.bytes(r.rumble_small, 2);
    io.bytes(r.rumble_large, 2);
}

template <class IO> void jogcon_fields(IO& io, Record& r) // 557..561
{
    io.i8(r.jogcon_steering[0]);
    io.i8(r.jogcon_steering[1]);
    io.bytes(r.jogcon_command, 2);
}

template <class IO> void lock_fields(IO& io, Record& r) // 561..565
{
    io.bytes(r.locked, 2);
    io.bytes(r.analog_device, 2);
}

template <class IO> void mouse_fields(IO& io, Record& r) // 565..593
{
    // 14 bytes per port, all of port 0 before port 1.
    for (uint32_t p = 0; p < kPadPorts; ++p) {
        io.i16(r.mouse_dx[p]);
        io.i16(r.mouse_dy[p]);
        io.u8(r.mouse_btn[p]);
        io.u8(r.mouse_held[p]);
        io.u64(r.mouse_ref[p]);
    }
}

bool accepted_size(size_t size)
{
    // Exact matches only: a truncated record of, say, 560 bytes is refused instead of being read
    // as the 557-byte form.
    return size == kFull || size == kNoMouse || size == kJogconLite || size == kNoJogcon || size == kBase;
}

// Copies live state without changing it. A new field needs a line here, one in a layout function
// and one in apply, or it is lost on a save or a load.
void capture(Record& r)
{
    r.tx_data = sio_tx_data;
    r.rx_data = sio_rx_data;
    r.stat = sio_stat;
    r.mode = sio_mode;
    r.ctrl = sio_ctrl;
    r.baud = sio_baud;
    std::memcpy(r.analog, pad_analog, 2);
    r.connected = pad_connected;
    r.pad_state = pad_state;
    r.selected_slot = selected_slot;
    std::memcpy(r.response, pad_response, 8);
    r.response_len = pad_response_len;
    r.response_idx = pad_response_idx;
    r.current_cmd = pad_current_cmd;
    std::memcpy(r.in_config, pad_in_config, 2);
    // A request of -1 becomes 0xFF here, and apply turns it back through int8_t.
    for (uint32_t p = 0; p < kPadPorts; ++p) r.type_req[p] = (uint8_t)pad_type_req[p];

    // The transfer in progress is held apart from the per-slot copies, so all three are stored.
    mc_get_transfer(r.card);
    r.mc_slot = mc_slot;
    r.saved[0] = mc_slots[0];
    r.saved[1] = mc_slots[1];

    r.active_device = active_device;
    r.timing_active = g_sio_timing_active;
    r.shift_active = sio_shift_active;
    r.shift_byte = sio_shift_byte;
    r.shift_remaining = sio_shift_remaining;
    r.tx_buffered = sio_tx_buffered;
    r.tx_buffer = sio_tx_buffer;
    r.shift_ack_irq_en = sio_shift_ack_irq_en;
    r.tx_buffer_ack_irq_en = sio_tx_buffer_ack_irq_en;
    r.pending_ack = sio_pending_ack;
    r.ack_remaining = sio_ack_remaining;
    r.pending_ack_irq_en = sio_pending_ack_irq_en;
    r.bus_owner = sio_bus_owner;
    r.bus_byte_index = sio_bus_byte_index;
    r.irq_pending = sio_irq_pending;
    r.irq_countdown = sio_irq_countdown;
    r.ack_visible_reads = sio_ack_visible_reads;
    r.irq_source = sio_irq_pending_source;
    r.irq_slot = sio_irq_pending_slot;
    r.irq_delay = sio_irq_pending_delay;
    r.irq_mc_state = sio_irq_pending_mc_state;
    r.irq_byte_seq = sio_irq_pending_byte_seq;

    std::memcpy(r.rumble_map, pad_rumble_map, sizeof r.rumble_map);
    std::memcpy(r.rumble_small, pad_rumble_small, 2);
    std::memcpy(r.rumble_large, pad_rumble_large, 2);
    std::memcpy(r.jogcon_steering, pad_jogcon_last_steering, 2);
    std::memcpy(r.jogcon_command, pad_jogcon_motor_command, 2);
    std::memcpy(r.locked, analog_mode_locked, 2);
    std::memcpy(r.analog_device, pad_analog_device, 2);
    for (uint32_t p = 0; p < kPadPorts; ++p) {
        r.mouse_dx[p] = pad_mouse_dx[p];
        r.mouse_dy[p] = pad_mouse_dy[p];
        r.mouse_btn[p] = pad_mouse_btn[p];
        r.mouse_held[p] = pad_mouse_held[p];
        r.mouse_ref[p] = pad_mouse_clear_ref[p];
    }
}

// A card transfer's data index points into the 128-byte sector; while a
// sector is sent (state 10) or received (13, 14) it is below 128.
bool transfer_ok(const McTransfer& t)
{
    // An index of 128 means one past the last byte. It passes in state 11, for example, but not in
    // state 10, where the next byte would be taken from outside the sector.
    if (t.data_idx > 128) return false;
    const bool moving = t.state == 10 || t.state == 13 || t.state == 14;
    return !moving || t.data_idx < 128;
}

bool type_ok(uint8_t type) { return type <= 4; }
// 0xFF is -1 in the live signed field, so it is allowed beside 0 to 4.
bool request_ok(uint8_t req) { return req == 0xFF || req <= 4; }

// Parses an accepted length into `r`, with the defaults and clamps the older
// forms and the mouse limits need; false when a field is out of range.
bool parse(const uint8_t* data, size_t size, Record& r)
{
    // Both tests come before any read, because In trusts the length.
    if (!data || !accepted_size(size)) return false;
    // Groups that an older form lacks keep these zeros unless a branch below gives them another
    // default.
    std::memset(&r, 0, sizeof r);
    In in{data};
    base_fields(in, r);
    if (size >= kNoJogcon) {
        rumble_fields(in, r);
    } else {
        // Both ports get this map when the record ends at 541 and carries none; the rumble levels
        // stay zero.
        static const uint8_t kMap[6] = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(r.rumble_map[0], kMap, 6);
        std::memcpy(r.rumble_map[1], kMap, 6);
    }
    if (size >= kJogconLite) jogcon_fields(in, r);
    if (size >= kNoMouse) {
        lock_fields(in, r);
        for (uint32_t p = 0; p < kPadPorts; ++p) {
            // Normalised, not refused: any value except 2 becomes 1, and any non-zero lock becomes
            // 1.
            if (r.analog_device[p] != 2) r.analog_device[p] = 1;
            r.locked[p] = r.locked[p] ? 1 : 0;
        }
    } else {
        // Older forms have no device field, so it follows the stored type: 2 gives 2, anything
        // else gives 1. The lock stays off.
        for (uint32_t p = 0; p < kPadPorts; ++p) r.analog_device[p] = r.analog[p] == 2 ? 2 : 1;
    }
    if (size == kFull) {
        mouse_fields(in, r);
        for (uint32_t p = 0; p < kPadPorts; ++p) {
            // An out-of-range movement is pulled to the nearest limit, so 5000 becomes 3810 and
            // -5000 becomes -3840.
            if (r.mouse_dx[p] < kMouseMin) r.mouse_dx[p] = kMouseMin;
            if (r.mouse_dx[p] > kMouseMax) r.mouse_dx[p] = kMouseMax;
            if (r.mouse_dy[p] < kMouseMin) r.mouse_dy[p] = kMouseMin;
            if (r.mouse_dy[p] > kMouseMax) r.mouse_dy[p] = kMouseMax;
            // Keeps the two low button bits; 0xFF becomes 3.
            r.mouse_btn[p] &= 3u;
            r.mouse_held[p] &= 3u;
        }
    }
    // Catches a layout function whose field sizes no longer add up to the length constants.
    if ((size_t)(in.p - data) != size) return false;

    // mc_slot selects one of two saved transfers, so a larger value is refused.
    if (r.mc_slot > 1) return false;
    if (!transfer_ok(r.card) || !transfer_ok(r.saved[0]) || !transfer_ok(r.saved[1])) return false;
    for (uint32_t p = 0; p < kPadPorts; ++p)
        if (!type_ok(r.analog[p]) || !request_ok(r.type_req[p])) return false;
    return true;
}

// Expects a record that parse accepted. Nothing here can fail, so the live state is not left half
// replaced.
void apply(const Record& r, size_t size)
{
    sio_tx_data = r.tx_data;
    sio_rx_data = r.rx_data;
    sio_stat = r.stat;
    sio_mode = r.mode;
    sio_ctrl = r.ctrl;
    sio_baud = r.baud;
    std::memcpy(pad_analog, r.analog, 2);
    pad_connected = r.connected;
    selected_slot = r.selected_slot;
    // This port number is not in the record; it is rebuilt from selected_slot, and a value of 2 or
    // more falls back to "the selected one".
    pad_active_logical = r.selected_slot < 2 ? r.selected_slot : 0xFFFFFFFFu;
    std::memcpy(pad_response, r.response, 8);
    // The reply buffer holds 8 bytes, so a length of 9 cannot be continued. The other parts of the
    // record are still restored.
    if (r.response_len > 8) { // no reply fits: the exchange starts over
        pad_reset_exchange();
    } else {
        pad_state = r.pad_state;
        pad_response_len = r.response_len;
        pad_response_idx = r.response_idx;
        pad_current_cmd = r.current_cmd;
    }
    std::memcpy(pad_in_config, r.in_config, 2);
    for (uint32_t p = 0; p < kPadPorts; ++p) pad_type_req[p] = (int8_t)r.type_req[p];

    mc_set_transfer(r.card);
    mc_slot = r.mc_slot;
    mc_slots[0] = r.saved[0];
    mc_slots[1] = r.saved[1];

    active_device = r.active_device;
    g_sio_timing_active = r.timing_active;
    sio_shift_active = r.shift_active;
    sio_shift_byte = r.shift_byte;
    sio_shift_remaining = r.shift_remaining;
    sio_tx_buffered = r.tx_buffered;
    sio_tx_buffer = r.tx_buffer;
    sio_shift_ack_irq_en = r.shift_ack_irq_en;
    sio_tx_buffer_ack_irq_en = r.tx_buffer_ack_irq_en;
    sio_pending_ack = r.pending_ack;
    sio_ack_remaining = r.ack_remaining;
    sio_pending_ack_irq_en = r.pending_ack_irq_en;
    sio_bus_owner = r.bus_owner;
    sio_bus_byte_index = r.bus_byte_index;
    sio_irq_pending = r.irq_pending;
    sio_irq_countdown = r.irq_countdown;
    sio_ack_visible_reads = r.ack_visible_reads;
    sio_irq_pending_source = r.irq_source;
    sio_irq_pending_slot = r.irq_slot;
    sio_irq_pending_delay = r.irq_delay;
    sio_irq_pending_mc_state = r.irq_mc_state;
    sio_irq_pending_byte_seq = r.irq_byte_seq;
    // The trace resumes from the sequence of the latched byte, the one trace number the record
    // carries.
    sio_diag_set_byte_seq(r.irq_byte_seq);

    std::memcpy(pad_rumble_map, r.rumble_map, sizeof pad_rumble_map);
    std::memcpy(pad_rumble_small, r.rumble_small, 2);
    std::memcpy(pad_rumble_large, r.rumble_large, 2);
    std::memcpy(pad_jogcon_last_steering, r.jogcon_steering, 2);
    std::memcpy(pad_jogcon_motor_command, r.jogcon_command, 2);
    // The motor strength has no field in any form. Where the command is missing too, and so
    // restored as zero, the strength is zeroed to match.
    if (size < kJogconLite) std::memset(pad_jogcon_motor_strength, 0, 2);
    std::memcpy(analog_mode_locked, r.locked, 2);
    std::memcpy(pad_analog_device, r.analog_device, 2);
    for (uint32_t p = 0; p < kPadPorts; ++p) {
        pad_mouse_dx[p] = r.mouse_dx[p];
        pad_mouse_dy[p] = r.mouse_dy[p];
        pad_mouse_btn[p] = r.mouse_btn[p];
        pad_mouse_held[p] = r.mouse_held[p];
        pad_mouse_clear_ref[p] = r.mouse_ref[p];
    }
}

}  // namespace

extern "C" {

uint32_t sio_snapshot_bytes(void) { return kFull; }

void sio_snapshot_write(uint8_t* buffer)
{
    // A null buffer is ignored. Otherwise the caller must supply sio_snapshot_bytes() bytes,
    // because the newest form is written in full.
    if (!buffer) return;
    Record r;
    capture(r);
    Out out{buffer};
    base_fields(out, r);
    rumble_fields(out, r);
    jogcon_fields(out, r);
    lock_fields(out, r);
    mouse_fields(out, r);
}

// Runs the same parse as sio_snapshot_read and discards the result, so both accept the same
// records and the live state is untouched.
int sio_snapshot_validate(const uint8_t* data, size_t size)
{
    Record r;
    return parse(data, size, r) ? 1 : 0;
}

int sio_snapshot_read(const uint8_t* data, size_t size)
{
    Record r;
    if (!parse(data, size, r)) return 0;
    // The size goes along because apply treats a record without the JogCon group differently.
    apply(r, size);
    return 1;
}

void sio_snapshot_section_ends(uint32_t out[5])
{
    // Copies all five offsets, so a non-null `out` must have room for five values.
    if (out) std::memcpy(out, kSectionEnds, sizeof kSectionEnds);
}

}  // extern "C"

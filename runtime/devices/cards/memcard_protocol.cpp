// What a memory card answers once the guest addressed it with 0x81: read a
// 128-byte sector, write one (flushed to the card file at once), or the
// identification. Each slot keeps a saved copy of its transfer and its own
// FLAG byte (0x08 until the first write command).
#include <cstring>

#include "devices/cards/memcard_files.h"
#include "devices/sio/sio_internal.h"

// Position in the exchange: 0 waits for the address byte, 1 to 3 are common to the commands, 4 and
// 5 take the sector number, 6 to 12 finish a read, 13 to 18 a write and 19 to 22 the
// identification.
uint32_t mc_state;
uint32_t mc_slot;
uint8_t mc_cmd;
uint16_t mc_sector;
uint32_t mc_data_idx;
uint8_t mc_flag = 0x08;
McTransfer mc_slots[2];

namespace {

uint8_t mc_sector_msb, mc_sector_lsb;
uint8_t mc_data[kMemcardSectorBytes];
uint8_t mc_checksum;

constexpr uint8_t kEndGood = 0x47;
constexpr uint8_t kEndBadChecksum = 0x4E;
constexpr uint8_t kEndBadSector = 0xFF;

// Covers both sector number bytes and the 128 data bytes. The same sum is sent after a read and
// expected after a write.
uint8_t frame_checksum()
{
    uint8_t c = (uint8_t)(mc_sector_msb ^ mc_sector_lsb);
    for (uint8_t b : mc_data) c ^= b;
    return c;
}

// A sector number out of range still yields a full transfer of 0xFF bytes, and the end code in
// state 12 reports it. For sector 0x0400 the 128 equal bytes cancel out and the checksum is 0x04.
void fetch_sector()
{
    if (mc_sector < kMemcardSectors) {
        uint8_t buf[kMemcardSectorBytes];
        if (memcard_read_sector(mc_slot, mc_sector, buf) == 0) std::memcpy(mc_data, buf, sizeof buf);
    } else {
        std::memset(mc_data, 0xFF, sizeof mc_data);
    }
    mc_checksum = frame_checksum();
}

// The range and checksum tests come first, so a damaged transfer leaves the card unchanged. A
// failed or refused flush also answers 0x4E, although the sector is by then in the image and the
// card stays dirty.
uint8_t write_end_code(uint8_t received_checksum)
{
    if (mc_sector >= kMemcardSectors) return kEndBadSector;
    if (received_checksum != frame_checksum()) return kEndBadChecksum;
    if (memcard_write_sector(mc_slot, mc_sector, mc_data) != 0) return kEndBadChecksum;
    memcard_flush(mc_slot);
    return memcard_last_flush_result(mc_slot) == 0 ? kEndGood : kEndBadChecksum;
}

// The reply goes out before the state advances. Passing ack as false goes with a return to state
// 0, which ends the exchange.
void step(uint8_t reply, uint32_t next, bool ack = true)
{
    sio_reply(reply, ack);
    mc_state = next;
}

}  // namespace

void mc_process_byte(uint8_t byte)
{
    if (mc_state > sio_counters.mc_max_state) sio_counters.mc_max_state = mc_state;
    switch (mc_state) {
    case 0: // the address byte
        mc_slot = selected_slot;
        if (memcard_is_present(selected_slot)) {
            ++sio_counters.mc_ack;
            step(0xFF, 1);
        } else {
            step(0xFF, 0, false);
        }
        break;
    case 1:
        if (byte == 0x52 || byte == 0x57 || byte == 0x53) {
            mc_cmd = byte;
            ++sio_counters.mc_cmd;
            if (byte == 0x52) ++sio_counters.mc_read;
            step(mc_flag, 2);
        } else {
            step(0xFF, 0, false);
        }
        break;
    case 2:
        step(0x5A, 3);
        break;
    case 3:
        // Identification needs no sector number; read and write share states 4 and 5 and part
        // there.
        step(0x5D, mc_cmd == 0x53 ? 19 : 4);
        break;
    case 4:
        mc_sector_msb = byte;
        step(0x00, 5);
        break;
    case 5:
        mc_sector_lsb = byte;
        mc_sector = (uint16_t)((mc_sector_msb << 8) | mc_sector_lsb);
        mc_data_idx = 0;
        if (mc_cmd == 0x52) {
            fetch_sector();
            step(0x00, 6);
        } else {
            step(mc_sector_msb, 13);
        }
        break;
    case 6:
        step(0x5C, 7);
        break;
    case 7:
        step(0x5D, 8);
        break;
    case 8:
        step(mc_sector_msb, 9);
        break;
    case 9:
        mc_data_idx = 0;
        step(mc_sector_lsb, 10);
        break;
    case 10: {
        // The remainder keeps the index inside the buffer even when mc_set_transfer restored a
        // larger count, since that function does not check it.
        const uint8_t v = mc_data[mc_data_idx % kMemcardSectorBytes];
        ++mc_data_idx;
        // The index has already moved on, so sending byte 127 makes it 128 and leads to the
        // checksum.
        step(v, mc_data_idx >= kMemcardSectorBytes ? 11 : 10);
        break;
    }
    case 11:
        step(mc_checksum, 12);
        break;
    case 12:
        step(mc_sector < kMemcardSectors ? kEndGood : kEndBadSector, 0, false);
        ++sio_counters.mc_read_done;
        sio_diag_card_read_done((uint8_t)mc_slot, mc_cmd, mc_sector, mc_checksum, (uint8_t)mc_data_idx, mc_data);
        break;
    case 13:
        // This byte is already the first data byte, although the reply is still the low sector
        // byte. State 14 therefore starts at index 1 and collects the other 127.
        mc_data[0] = byte;
        mc_data_idx = 1;
        step(mc_sector_lsb, 14);
        break;
    case 14:
        mc_data[mc_data_idx % kMemcardSectorBytes] = byte;
        ++mc_data_idx;
        step(0x00, mc_data_idx >= kMemcardSectorBytes ? 15 : 14);
        break;
    case 15:
        // From here mc_checksum holds the end code, not a checksum; state 18 sends it. The card
        // file is written during this byte.
        mc_checksum = write_end_code(byte);
        step(0x00, 16);
        break;
    case 16:
        step(0x5C, 17);
        break;
    case 17:
        step(0x5D, 18);
        break;
    case 18:
        // Cleared once a write exchange reaches its end, whatever its end code, so the next
        // command is answered with 0x00 as FLAG.
        mc_flag = 0x00;
        step(mc_checksum, 0, false);
        break;
    case 19:
        // The four replies 0x04, 0x00, 0x00, 0x80, read as two big-endian pairs, are 1024 and 128,
        // equal to kMemcardSectors and kMemcardSectorBytes.
        step(0x04, 20);
        break;
    case 20:
        step(0x00, 21);
        break;
    case 21:
        step(0x00, 22);
        break;
    case 22:
        step(0x80, 0, false);
        break;
    default:
        step(0xFF, 0, false);
        break;
    }
}

// Copies the live transfer without mc_slot, which is therefore not restored by mc_set_transfer
// either. Both functions must cover the same fields.
void mc_get_transfer(McTransfer& t)
{
    t.state = mc_state;
    t.cmd = mc_cmd;
    t.sector = mc_sector;
    t.sector_msb = mc_sector_msb;
    t.sector_lsb = mc_sector_lsb;
    std::memcpy(t.data, mc_data, sizeof t.data);
    t.data_idx = mc_data_idx;
    t.checksum = mc_checksum;
    t.flag = mc_flag;
}

void mc_set_transfer(const McTransfer& t)
{
    mc_state = t.state;
    mc_cmd = t.cmd;
    mc_sector = t.sector;
    mc_sector_msb = t.sector_msb;
    mc_sector_lsb = t.sector_lsb;
    std::memcpy(mc_data, t.data, sizeof mc_data);
    mc_data_idx = t.data_idx;
    mc_checksum = t.checksum;
    mc_flag = t.flag;
}

void mc_load_slot(uint32_t slot) { mc_set_transfer(mc_slots[slot & 1u]); }

void mc_save_slot(uint32_t slot) { mc_get_transfer(mc_slots[slot & 1u]); }

// Puts both saved transfers back to the address state but keeps their FLAG and data bytes, unlike
// mc_power_on, which zeroes them and sets FLAG to 0x08.
void mc_clear_saved_transfers()
{
    for (McTransfer& t : mc_slots) {
        t.state = 0;
        t.cmd = 0;
        t.sector = 0;
        t.sector_msb = t.sector_lsb = 0;
        t.data_idx = 0;
        t.checksum = 0;
    }
}

void mc_power_on()
{
    mc_state = 0;
    mc_slot = 0;
    mc_data_idx = 0;
    for (McTransfer& t : mc_slots) {
        std::memset(&t, 0, sizeof t);
        t.flag = 0x08;
    }
}

// Sound and movie commands: the sound processor's registers, voices, RAM and
// event ring, the audio trace's events and its WAV dump, the motion
// decoder's state and trace, the high-resolution movie replacement, and the
// persistent game options.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "config/game_options.h"
#include "devices/fmv_hd/fmv_hd.h"
#include "devices/mdec/mdec.h"
#include "devices/spu/audio_trace.h"
#include "devices/spu/spu.h"
#include "diagnostics/debug_cmd_io_families.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"

namespace {

// Bounds the voice loop in handle_spu_voices. One bit per voice is also why the voice masks below
// are cut to 0xFFFFFF and printed as six hex digits.
constexpr uint32_t kSpuVoices = 24;

// The array position is the event number, so the order of the names is fixed: kind 7 gives CD_PUSH
// and kind 10 gives SINK_DROP. Kind 0 and anything past the end both read as "?".
const char *audio_event_name(uint32_t kind)
{
    static const char *const names[] = {"?",      "REG",     "RENDER", "SKIP",    "UNDERRUN", "MUTE",
                                        "UNMUTE", "CD_PUSH", "DMA",    "XA_ZERO", "SINK_DROP"};
    // The bound is the length of names and has to change together with it, or a new name is never
    // reached or a read runs past the array.
    return kind < 11 ? names[kind] : "?";
}

// The text goes between the JSON quotes exactly as given, so it must hold no quote or backslash.
// The callers here pass plain literals.
void send_err(int id, const char *text) { debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"err\":\"%s\"}", id, text); }

// The reply opened with room for size bytes; the "err" form when there is none.
bool begin_or_err(DebugReply &r, int id, size_t size)
{
    // Reserving first brings an allocation failure to the surface here, where it can still become
    // an error reply instead of an exception leaving the handler. On false the caller has only to
    // return.
    try {
        r.text.reserve(size);
    } catch (const std::bad_alloc &) {
        send_err(id, "alloc");
        return false;
    }
    return r.begin(id, size);
}

// Carries the dump's arguments through the untyped context pointer of debug_out_write_via and
// brings the frame count back the same way.
struct WavJob {
    uint32_t tap, count;
    int written;
};

// Runs as the callback of debug_out_write_via and writes to the path it is handed. A negative
// count from the dump is the failure signal; zero frames still counts as success.
bool write_wav(const char *path, void *ctx)
{
    WavJob &job = *static_cast<WavJob *>(ctx);
    job.written = audio_trace_dump_wav(job.tap, path, job.count);
    return job.written >= 0;
}

}  // namespace

extern "C" {

// Joins two separate snapshots: spu_debug_info supplies the mix levels and running counters,
// spu_get_global_state the register-level state. Both start zeroed, so a field left unset prints
// as 0.
void handle_spu_status(int id, const char *)
{
    SpuDebugInfo d{};
    SpuGlobalState g{};
    spu_debug_info(&d);
    spu_get_global_state(&g);
    // The arguments must stay in the order of the format string. The masks bound the printed
    // width: 24 bits for voice masks, 20 for sound RAM addresses and 12 for the capture position.
    // The casts match the 64-bit counters to %llu on platforms where their type differs.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"ctrl\":\"0x%04X\",\"active_mask\":\"0x%06X\",\"main_l\":%d,\"main_r\":%d,"
        "\"cd_l\":%d,\"cd_r\":%d,\"key_on_count\":%u,\"render_frames\":%llu,\"nonzero_frames\":%llu,"
        "\"last_peak\":%u,\"peak\":%u,\"cd_frames\":%u,\"cd_push_frames\":%llu,\"cd_overflow_frames\":%llu,"
        "\"cd_underflow_frames\":%llu,\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"endx\":\"0x%06X\","
        "\"irq_flag\":%u,\"irq_addr\":\"0x%05X\",\"reverb_on\":%u,\"reverb_mbase\":\"0x%05X\","
        "\"reverb_cur\":\"0x%05X\",\"capture_pos\":\"0x%03X\",\"noise_lfsr\":\"0x%04X\","
        "\"sweep_l_mask\":\"0x%06X\",\"sweep_r_mask\":\"0x%06X\",\"sweep_main\":%u}",
        id, d.ctrl, d.active_mask & 0xFFFFFFu, d.main_l, d.main_r, d.cd_l, d.cd_r, d.key_on_count,
        (unsigned long long)d.render_frames, (unsigned long long)d.nonzero_frames, d.last_peak, d.peak, d.cd_frames,
        (unsigned long long)d.cd_push_frames, (unsigned long long)d.cd_overflow_frames,
        (unsigned long long)d.cd_underflow_frames, g.pmon & 0xFFFFFFu, g.non & 0xFFFFFFu, g.eon & 0xFFFFFFu,
        g.endx & 0xFFFFFFu, g.irq_flag, g.irq_addr & 0xFFFFFu, g.reverb_on, g.reverb_mbase & 0xFFFFFu,
        g.reverb_cur & 0xFFFFFu, g.capture_pos & 0xFFFu, g.noise_lfsr, g.sweep_l_mask & 0xFFFFFFu,
        g.sweep_r_mask & 0xFFFFFFu, g.sweep_main);
}

void handle_spu_voices(int id, const char *)
{
    DebugReply r;
    // 16384 bytes leave roughly 680 for each of the 24 voices, header included. Widening the entry
    // below means checking this figure again.
    if (!begin_or_err(r, id, 16384)) return;
    SpuGlobalState g{};
    spu_get_global_state(&g);
    r.add(",\"ctrl\":\"0x%04X\",\"main_l\":\"0x%04X\",\"main_r\":\"0x%04X\",\"kon\":\"0x%06X\",\"koff\":\"0x%06X\","
          "\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"endx\":\"0x%06X\",\"active_mask\":\"0x%06X\","
          "\"voices\":[",
          g.ctrl, g.main_l, g.main_r, g.kon & 0xFFFFFFu, g.koff & 0xFFFFFFu, g.pmon & 0xFFFFFFu, g.non & 0xFFFFFFu,
          g.eon & 0xFFFFFFu, g.endx & 0xFFFFFFu, g.active_mask & 0xFFFFFFu);
    for (uint32_t v = 0; v < kSpuVoices; v++) {
        // Declared inside the loop so that each voice starts from zeroes and cannot show values
        // left from the one before.
        SpuVoiceState s{};
        // The two shifted registers come out as byte addresses: a start register of 0x1000 prints
        // as 0x08000. That puts them in the same form as cur_addr and repeat_addr, which are
        // printed without a shift.
        spu_get_voice_state(v, &s);
        // start and loop registers count 8-byte units of sound RAM
        r.add("%s{\"v\":%u,\"active\":%u,\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\",\"pitch\":\"0x%04X\","
              "\"start\":\"0x%05X\",\"loop\":\"0x%05X\",\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\","
              "\"cur_addr\":\"0x%05X\",\"repeat_addr\":\"0x%05X\",\"flags\":\"0x%02X\",\"sample_idx\":%u,\"phase\":%u,"
              "\"env\":\"0x%04X\",\"env_phase\":%u,\"vol_cur_l\":%d,\"vol_cur_r\":%d}",
              v ? "," : "", v, s.active, s.regs[0], s.regs[1], s.regs[2], uint32_t(s.regs[3]) << 3,
              uint32_t(s.repeat_reg) << 3, s.regs[4], s.regs[5], s.cur_addr & 0xFFFFFu, s.repeat_addr & 0xFFFFFu,
              s.flags, s.sample_idx, s.phase, s.env, s.env_phase, s.vol_cur_l, s.vol_cur_r);
    }
    r.add("]");
    r.send();
}

void handle_spu_ram(int id, const char *request)
{
    // A negative address turns into a very large unsigned one, so -1 becomes 0xFFFFFFFF and ends
    // in the empty result of the range test below.
    const uint32_t addr = uint32_t(json_get_int(request, "addr", 0));
    // The upper limit equals the size of the bytes buffer; the two must change together. A length
    // of 0 or less becomes 1.
    const uint32_t len = uint32_t(debug_clamp(json_get_int(request, "len", 16), 1, 4096));
    uint8_t bytes[4096];
    const uint32_t ram = spu_get_ram_bytes();
    // A start at or past the end of sound RAM gives an ok reply with len 0 and empty hex. From
    // here on n, the count the peek reported, is used in place of the requested length.
    const uint32_t n = addr >= ram ? 0 : spu_ram_peek(addr, bytes, len);
    DebugReply r;
    // Two digits per byte plus 96 for the rest, so a full 4096-byte read asks for 8288.
    if (!begin_or_err(r, id, 2 * size_t(n) + 96)) return;
    r.add(",\"addr\":\"0x%05X\",\"len\":%u,\"hex\":\"", addr, n);
    static const char digits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < n; i++) {
        // The high half goes first, so 0x3C is written as 3 then C. Appending single characters
        // spares a formatting call per byte.
        r.text += digits[bytes[i] >> 4];
        r.text += digits[bytes[i] & 15];
    }
    r.text += '"';
    r.send();
}

void handle_spu_events(int id, const char *request)
{
    // Out-of-range counts are bent into range, not refused: 0 asks for 1 event and 10000 for 4096.
    const uint32_t want = uint32_t(debug_clamp(json_get_int(request, "count", 256), 1, 4096));
    std::vector<SpuEvent> ev;
    DebugReply r;
    try {
        ev.resize(want);
    } catch (const std::bad_alloc &) {
        return send_err(id, "alloc");
    }
    const uint32_t n = spu_event_get(ev.data(), want);
    // Sized from the events really returned, so a nearly empty ring costs little even when a large
    // count was asked for.
    if (!begin_or_err(r, id, size_t(n) * 200 + 96)) return;
    r.add(",\"total\":%llu,\"count\":%u,\"events\":[", (unsigned long long)spu_event_total(), n);
    for (uint32_t i = 0; i < n; i++) {
        const SpuEvent &e = ev[i];
        // The adsr word packs both envelope registers, low half first: 0x5FC080FF prints as
        // adsr_lo 0x80FF and adsr_hi 0x5FC0.
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"v\":%u,\"pitch\":\"0x%04X\",\"addr\":\"0x%05X\","
              "\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\",\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\"}",
              i ? "," : "", (unsigned long long)e.seq, e.frame, spu_event_kind_name(e.kind), e.voice, e.pitch,
              e.value & 0xFFFFFu, e.adsr & 0xFFFFu, e.adsr >> 16, e.vol_l, e.vol_r);
    }
    r.add("]");
    r.send();
}

void handle_spu_events_reset(int id, const char *)
{
    spu_event_reset();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}\n", id);
}

void handle_audio_events(int id, const char *request)
{
    const uint32_t want = uint32_t(debug_clamp(json_get_int(request, "count", 256), 1, 8192));
    std::vector<AudioTraceEvent> ev;
    try {
        ev.resize(want);
    } catch (const std::bad_alloc &) {
        return send_err(id, "alloc");
    }
    const uint32_t n = audio_trace_events_get(ev.data(), want);
    DebugReply r;
    // A full request of 8192 events reserves a little over one megabyte here, which is why the
    // allocation failure is handled.
    if (!begin_or_err(r, id, size_t(n) * 128 + 96)) return;
    r.add(",\"total\":%llu,\"count\":%u,\"events\":[", (unsigned long long)audio_trace_events_total(), n);
    for (uint32_t i = 0; i < n; i++) {
        const AudioTraceEvent &e = ev[i];
        // The fields a and b are printed as raw 32-bit hex because their meaning depends on the
        // kind of event.
        r.add("%s{\"seq\":%llu,\"smp\":%llu,\"frame\":%d,\"kind\":\"%s\",\"a\":\"0x%X\",\"b\":\"0x%X\"}", i ? "," : "",
              (unsigned long long)e.seq, (unsigned long long)e.smp, e.frame, audio_event_name(e.type), uint32_t(e.a),
              e.b);
    }
    r.add("]");
    r.send();
}

// The file goes into the output folder under a bare name, created
// exclusively: a loopback client names no other place and replaces nothing.
void handle_audio_wav(int id, const char *request)
{
    char path[512];
    if (!json_get_str(request, "path", path, sizeof path)) return send_err(id, "missing path");
    const int tap = json_get_int(request, "tap", 0);
    const uint64_t count = debug_member_u64_or(request, "count", 0);
    if (!debug_out_name_ok(path)) return send_err(id, "bad file name (a bare name in the output folder)");
    // Tested before the cast to unsigned, which would turn -1 into tap 4294967295.
    if (tap < 0) return send_err(id, "dump failed (bad tap/path or empty ring)");
    // Counts beyond 32 bits are held at the maximum. A plain cast would wrap, turning 5000000000
    // into 705032704 frames.
    WavJob job{uint32_t(tap), count > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(count), -1};
    const DebugOutResult result = debug_out_write_via(nullptr, path, write_wav, &job);
    // Reported apart from the other failures, so the client knows that another name will do.
    if (result == DebugOutResult::exists) return send_err(id, "file exists");
    if (result != DebugOutResult::written) return send_err(id, "dump failed (bad tap/path or empty ring)");
    // The frame count is read only once the write has reported success, after the callback has
    // replaced the initial -1.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"tap\":%d,\"frames\":%d,\"rate\":%u,\"tap_total\":%llu}", id, tap,
                          job.written, audio_trace_tap_rate(uint32_t(tap)),
                          (unsigned long long)audio_trace_tap_total(uint32_t(tap)));
}

// The event total comes from its own call after the state is copied. It is the same counter from
// which handle_mdec_trace works out its window.
void handle_mdec_state(int id, const char *)
{
    MdecDebugState s{};
    mdec_debug_get_state(&s);
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"command\":\"0x%08X\",\"expected_halfwords\":%u,\"input_count\":%u,"
        "\"output_size\":%u,\"output_pos\":%u,\"output_depth\":%u,\"output_signed\":%u,\"output_bit15\":%u,"
        "\"busy\":%u,\"input_full\":%u,\"enable_dma_in\":%u,\"enable_dma_out\":%u,\"last_status\":\"0x%08X\","
        "\"decode_macroblocks\":%u,\"decode_blocks\":%u,\"decode_stop_reason\":%u,\"decode_input_pos\":%u,"
        "\"decode_input_end\":%u,\"dma_in_words\":%u,\"dma_out_words\":%u,\"dma_read_underflows\":%u,"
        "\"trace_total\":%llu}",
        id, s.command, s.expected_halfwords, s.input_count, s.output_size, s.output_pos, s.output_depth,
        s.output_signed, s.output_bit15, s.busy, s.input_full, s.enable_dma_in, s.enable_dma_out, s.last_status,
        s.decode_macroblocks, s.decode_blocks, s.decode_stop_reason, s.decode_input_pos, s.decode_input_end,
        s.dma_in_words, s.dma_out_words, s.dma_read_underflows, (unsigned long long)mdec_debug_get_event_total());
}

void handle_mdec_trace(int id, const char *request)
{
    const uint64_t total = mdec_debug_get_event_total();
    // The sequence number of the oldest record the ring can still hold. The comparison guards the
    // unsigned subtraction, which would wrap while the ring is not yet full.
    const uint64_t oldest = total > MDEC_TRACE_RING_SIZE ? total - MDEC_TRACE_RING_SIZE : 0;
    uint64_t lo = total > 256 ? total - 256 : 0, hi = total;
    char text[32];
    // The bounds travel as text because sequence numbers are 64 bits wide. Base 0 takes decimal
    // and 0x forms, and also reads a leading zero as octal, so "010" is 8.
    if (json_get_str(request, "seq_lo", text, sizeof text)) lo = strtoull(text, nullptr, 0);
    if (json_get_str(request, "seq_hi", text, sizeof text)) hi = strtoull(text, nullptr, 0);
    // With a total of 1000, a seq_hi of 5000 becomes 1000. The reply carries these adjusted
    // bounds, so a client sees which window was really used.
    if (hi > total) hi = total;
    if (lo < oldest) lo = oldest;
    const uint32_t count = uint32_t(debug_clamp(json_get_int(request, "count", 256), 1, int(MDEC_TRACE_RING_SIZE)));
    std::vector<MdecTraceRecord> ev;
    try {
        ev.resize(count);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "oom");
    }
    // A window that is empty or reversed after the adjustment gives an empty entries list, not an
    // error.
    const uint32_t n = lo < hi ? mdec_debug_copy_events(lo, hi, ev.data(), count) : 0;
    const size_t budget = size_t(count) * 384;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", (unsigned long long)total,
          (unsigned long long)oldest, (unsigned long long)lo, (unsigned long long)hi);
    uint32_t emitted = 0;
    // Entries stop 128 bytes short of the budget, and begin was asked for 256 more, so an entry
    // started just below the limit still has 384 bytes. The emitted count tells how many were
    // written.
    for (uint32_t i = 0; i < n && r.size() < budget - 128; i++) {
        const MdecTraceRecord &e = ev[i];
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"value\":%u,\"command\":\"0x%08X\",\"input_count\":%u,"
              "\"expected_halfwords\":%u,\"output_size\":%u,\"output_pos\":%u,\"macroblocks\":%u,\"blocks\":%u,"
              "\"stop_reason\":%u,\"underruns\":%u}",
              i ? "," : "", (unsigned long long)e.seq, e.frame, mdec_trace_kind_name(e.kind), e.value, e.command,
              e.input_count, e.expected_halfwords, e.output_size, e.output_pos, e.macroblocks, e.blocks,
              e.stop_reason, e.underruns);
        emitted++;
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

void handle_mdec_trace_clear(int id, const char *)
{
    mdec_debug_clear();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_fmv_hd(int id, const char *)
{
    char members[512];
    // Ends the buffer at once, so if nothing is written the reply gets an empty string and not
    // leftover stack bytes.
    members[0] = 0;
    gpu_fmv_hd_debug_json(members, sizeof members);
    debug_reply_members(id, members);
}

void handle_game_options(int id, const char *)
{
    char go[3072];
    go[0] = 0;
    game_options_debug_json(go, sizeof go);
    // The options text is placed as a whole JSON value. Empty text would leave "go" without one
    // and break the reply, hence the empty object.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"go\":%s}", id, go[0] ? go : "{}");
}

}  // extern "C"

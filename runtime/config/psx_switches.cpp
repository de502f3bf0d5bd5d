// The switch table and its one reader of the environment. Each row keeps
// the parsing rule and default that its switch has always had.
#include "config/psx_switches.h"

#include "psx_attn.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
// Indexed by PsxSwitchId. Until the first load the entries are 0 and not the rows' defaults:
// PSX_DEFER_SWITCH would read 0 although its default is 1. Code that reads the array directly has
// to make sure g_psx_switches_loaded is set.
int64_t g_psx_switch_values[PSX_SWITCH_COUNT];
int g_psx_switches_loaded;
// Grows by one with each store, even when the value stays the same, so a full load adds
// PSX_SWITCH_COUNT. Compare it for inequality, since it is unsigned and wraps.
uint32_t g_psx_switch_gen;
// defined with the lowest of its writers, the switches (their count is one
// of the armed word's inputs); the armed word set from the start, so the
// first direct call looks at every input it stands for
PsxAttn g_psx_attn = {0, 0, PSX_CHAIN_ARMED, 0};
}

namespace {

// The limits are 64-bit so that signed and unsigned 32-bit ranges fit the same row fields.
constexpr int64_t kI32Max = INT32_MAX;
constexpr int64_t kI32Min = INT32_MIN;
constexpr int64_t kU32Max = UINT32_MAX;
constexpr uint32_t kEmptyValue = PSX_SWITCH_EMPTY_IS_VALUE;
constexpr uint32_t kRangeDefault = PSX_SWITCH_OUT_OF_RANGE_DEFAULT;

// The default may lie outside 0 to 1. Rows with -1 use that to keep "not set" apart from an
// explicit off or on, which works because the parser returns the default without clamping it. The
// 0, 1 and 10 fill fields that are read for number rows only.
constexpr PsxSwitchRow flag(const char* name, int64_t fallback, uint32_t flags = 0)
{
    return {name, PSX_SWITCH_FLAG, fallback, 0, 1, 10, flags};
}
// Off unless the text begins with '1', so "true" or "yes" leaves such a switch off.
constexpr PsxSwitchRow flag_one(const char* name) { return {name, PSX_SWITCH_FLAG_ONE, 0, 0, 1, 10, 0}; }
// The numeric value merely tells whether the variable is set; the string itself comes from
// psx_switch_text.
constexpr PsxSwitchRow text(const char* name) { return {name, PSX_SWITCH_TEXT, 0, 0, 1, 10, 0}; }
// Base 0 lets strtoll take the C prefixes, so "0x10" is 16 and "010" is 8. With base 10, "0x10"
// stops at the x and gives 0. Without kRangeDefault a number outside min to max is moved to the
// nearer limit.
constexpr PsxSwitchRow number(const char* name, int64_t fallback, int64_t min, int64_t max, int base = 10,
                              uint32_t flags = 0)
{
    return {name, PSX_SWITCH_NUMBER, fallback, min, max, base, flags};
}

// In PsxSwitchId order.
const PsxSwitchRow kRows[PSX_SWITCH_COUNT] = {
    {"PSX_SPU_SAMPLE_EVENTS", PSX_SWITCH_FLAG_EXACT_ZERO_OFF, 1, 0, 1, 10, 0},
    number("PSX_EXC_CLEAR_RESUME_LATCH", 1, kI32Min, kI32Max, 10, kEmptyValue),
    number("PSX_SAME_THREAD_RESTORE", -1, -1, 3, 10, kEmptyValue | kRangeDefault),
    flag("PSX_DEFER_SWITCH", 1),
    flag("PSX_HLE_SCHEDULER", -1),
    number("PSX_FIBER_STACK_KB", 1024, 256, 1024 * 1024),
    flag("PSX_FAIL_FAST_UNKNOWN_DISPATCH", 1),
    flag("PSX_MMIO_WAIT", 1),
    number("PSX_POLL_PROOF", 0, 0, kI32Max),
    flag_one("PSX_VELM_CARD_EVCB_PROTECT"),
    flag("PSX_LOAD_DELAY", 1),
    flag("PSX_FORCE_INTERP", 0),
    flag("PSX_SHELLWIN_INTERP", 0),
    flag("PSX_KERNEL_BLESS", 1),
    flag("PSX_KERNEL_PATCH_RANGES", 1),
    flag_one("PSX_EVENT_STEP_CONSERVATIVE"),
    flag_one("PSX_IDLE_SKIP"),
    flag_one("PSX_IDLE_SKIP_EXT"),
    flag("PSX_ICACHE", 1),
    flag("PSX_BIOS_HLE", -1, kEmptyValue),
    flag("PSX_BIOS_HLE_KEEP_INTRO", -1, kEmptyValue),
    number("PSX_RECURSION_LIMIT", 256, 32, kI32Max),
    flag("PSX_DIRTY_ENTRY_POLL", 1),
    flag("PSX_MIXED_OWNER", 1),
    number("PSX_MIXED_STACK_KB", 700, 64, 0x3FFFFF),
    flag_one("PSX_PRECISE_SLICE"),
    flag_one("PSX_PRECISE_ALWAYS"),
    number("PSX_PRECISE_MARGIN", 0, 0, kI32Max),
    text("PSX_XPROBE_WATCH"),
    number("PSX_XPROBE_FRAME_TRIP", 0, kI32Min, kI32Max),
    number("PSX_XPROBE_STK_KB", 0, kI32Min, kI32Max),
    number("PSX_XPROBE_WARMUP", 0, kI32Min, kI32Max),
    flag("PSX_OVERLAY_IRQ_SUPPRESS", 0),
    number("PSX_OVERLAY_IRQ_RATELIMIT", 0, 0, kU32Max, 0),
    number("PSX_OVERLAY_IRQ_BUDGET", 0, 0, kU32Max, 0),
    flag("PSX_OVERLAY_IRQ_NO_CDROM", 0),
    flag("PSX_OVERLAY_IRQ_DEFER_CDROM", 0),
    flag("PSX_OVERLAY_IRQ_POST_PUMP", 0),
    text("PSX_OVERLAY_UNIT_IRQ_DEFER"),
    text("PSX_OVERLAY_UNIT_DEFER"),
    text("PSX_OVERLAY_IMAGE_WARM"),
    flag("PSX_OVERLAY_CACHE_INVENTORY", 0),
    text("PSX_OVERLAY_BACKEND"),
    text("PSX_NATIVE_BLOCK"),
    flag("PSX_OVERLAY_NATIVE_OFF", 0),
    flag("PSX_OVERLAY_DIFF", 0),
    number("PSX_OVERLAY_DIFF_ADDR", 0, 0, kU32Max, 0),
    flag("PSX_OVERLAY_FP_LOG", 0),
    text("PSX_OVERLAY_CAPTURES"),
    text("PSX_OVERLAY_CAPTURE_ROOT"),
    flag("PSX_OVERLAY_ALLOW_STALE_TOOLCHAIN", 0),
    text("PSX_OVERLAY_AUTOCOMPILE_CMD"),
    flag("PSX_OVERLAY_AUTOCOMPILE_OFF", 0),
    text("PSX_OVERLAY_AUTOCOMPILE_CWD"),
    flag_one("PSX_POLLHACK_VBLANK"),
    flag("PSX_NET_VRAM_DIRTY_VERIFY", 0),
    text("PSX_GL_MAX_DIM"),
    text("PSX_GL_VRAM_BUDGET_MB"),
    text("PSX_GL_HIRES_WINDOW"),
    flag("PSX_GL_PBO_UPLOAD", 0),
    flag("PSX_FNTRACE_ALL", 0),
    text("PSX_FNTRACE_ARM"),
    flag("PSX_FRAME_TRACE", 0),
    number("PSX_FRAME_TRACE_CAP", 0, 0, kU32Max, 0),
    number("PSX_GCP_PERIOD", 4096, 0, kU32Max, 0),
    flag("PSX_PRESENT_IMAGE_RING", 1),
    flag("PSX_CD_DMA_TRACE", 0),
    flag_one("PSX_SIO_PAD_SYNC_RX"),
    text("PSX_AUDIO_SHADOW"),
    flag("PSX_RB_CD_BISECT", 0),
    flag_one("PSX_POST_LOAD_PROBE"),
    text("PSX_FMV_HD_DIR"),
    text("PSX_FMV_HD_LEGACY"),
    flag("PSX_GEOMETRY_CORRECTION", -1, kEmptyValue),
    flag("PSX_PERSPECTIVE_TEXTURING", -1, kEmptyValue),
    flag("PSX_PGXP_CPU_MODE", -1, kEmptyValue),
    flag("PSX_PGXP_CULLING", -1, kEmptyValue),
    text("PSX_RB_SPU_DIG_REGS_ONLY"),
    text("PSX_NET_LOBBY_URL"),
    // rewind, the self-check and the netplay record parse their own texts
    text("PSX_REWIND"),
    text("PSX_REWIND_INTERVAL"),
    text("PSX_REWIND_FMV_INTERVAL"),
    text("PSX_REWIND_DEPTH"),
    text("PSX_RB_SELFCHECK"),
    text("PSX_RB_SELFCHECK_INTERVAL"),
    text("PSX_RB_SELFCHECK_SPAN"),
    text("PSX_RB_SELFCHECK_FAULT"),
    text("PSX_RB_SELFCHECK_PRIME"),
    text("PSX_RB_SELFCHECK_MASH"),
    text("PSX_RB_SELFCHECK_MASH_RATE"),
    text("PSX_RB_SELFCHECK_MASH_SEED"),
    text("PSX_NET_SLOT"),
    text("PSX_NET_HOST_SPECTATES"),
    text("PSX_NET_SLOTS"),
    text("PSX_NET_INPUT_PLAYER"),
    text("PSX_NET_DELAY"),
    text("PSX_NET_PREDICTION"),
    text("PSX_NET_FORCE_TURN"),
    text("PSX_NET_TRANSPORT"),
    text("PSX_NET_MODE"),
    text("PSX_NET_GUEST_MEMCARD"),
    text("PSX_NET_SESSION_ID"),
    text("PSX_NET_BIND"),
    text("PSX_NET_PEER"),
    text("PSX_START_BISECT"),
    text("PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT"),
    text("PSX_START_BISECT_NO_TIPHOLD_CAPTURE"),
    text("PSX_START_BISECT_NO_CATCHUP"),
    text("PSX_START_BISECT_NO_REPLAY_PRODUCE"),
    text("PSX_START_BISECT_SPIN"),
    text("PSX_START_CONSUMER"),
    flag("PSX_HEADLESS", 0),
    flag("PSX_HIDDEN_WINDOW", 0),
    text("PSX_FAST_FORWARD_SPEED"),
    text("PSX_HOST_REFRESH_HZ"),
    text("PSX_HOST_REFRESH_MAX_HZ"),
    flag("PSX_TRUST_DRIVER_VSYNC", 0),
    flag("KELVANITE_AUDIO_LEGACY", 0),
    text("PSX_DYNRES_FORCE"),
    text("PSX_DYNRES_TRACE"),
    flag("PSX_DYNRES", -1, kEmptyValue),
    text("PSX_DYNRES_MIN"),
    text("PSX_EXCLUSIVE_REFRESH_HZ"),
    number("PSX_FRAME_REPORT_MS", 0, 0, 3600000),
    text("PSX_OPENXR_READY_FILE"),
    text("PSX_LOAD_SLOT"),
    flag("PSX_RUMBLE_TRACE", 0),
    flag("PSX_OVERLAY", 1),
    text("PSX_NET_FMV_PRESENT_DIV"),
    text("PSX_HOLD_PADS"),
    text("PSX_DEV_INPUT"),
    text("PSX_FPS_TELEMETRY"),
    text("PSX_RUNTIME_PERF_DIAG"),
    text("PSX_RUNTIME_PERF_DIAG_MS"),
    text("PSX_BENCH_WINDOW"),
    flag_one("PSX_FRAME_BLEND"),
    // the units parse the texts: their syntax and warnings are their own
    text("PSX_FRAME_LIMIT"),
    flag("PSX_EXIT_HALT", 0),
    flag("PSX_PARITY_TRACE", 0),
    text("PSX_PARITY_TCB"),
    text("PSX_PARITY_TRIGGER"),
    text("PSX_PARITY_WATCH"),
    flag("PSX_DEVTRACE", 0),
    text("PSX_GUEST_CYCLE_SCALE"),
    text("PSX_GTE_FOV_SCALE"),
    text("PSX_LOW_LATENCY_INPUT"),
    flag("PSX_NETPLAY", 0),
    text("PSX_NO_LAUNCHER"),
    text("PSX_GAME_MODE"),
    text("XDG_CURRENT_DESKTOP"),
    text("GAMESCOPE_WAYLAND_DISPLAY"),
    text("SteamGamepadUI"),
    text("APPIMAGE"),
    text("PSX_PGXP_DEPTH_NEAR"),
    text("PSX_PGXP_DEPTH_TOL"),
    text("PSX_PGXP_TRI_LOG"),
    text("PSX_PGXP_SEAM_PX"),
    number("PSX_HD_GL_CACHE_MIB", 2048, 64, 16384),
    flag_one("PSX_WS_FORCE_2D"),
    flag_one("PSX_GL_WIDE_STENCIL_FULL"),
    flag("PSX_DYNRES_TIMING", 0),
    text("PSX_PRESENT_SHOT_GENERATED"),
    number("PSX_PRESENT_SHOT_BURST", 0, kI32Min, kI32Max),
    text("PSX_PRESENT_TIMING"),
    flag_one("PSX_GL_PRESENT_PROBE"),
    text("PSX_SCREEN"),
    text("KELVANITE_HD_TEXTURE_ROOT"),
    text("PSX_POST_SHADER"),
    text("PSX_BLOOM"),
    text("PSX_GL_INTERP_DIAG"),
    flag("PSX_GL_WIDE_QUEUE", 1),
    text("PSX_DYNRES_GPU_TIMER"),
    flag("PSX_STEREO_SHED", 1, kEmptyValue),
    text("PSX_STEREO_SHED_HYSTERESIS"),
    number("PSX_STEREO_SHED_MAX_STREAK", 8, 1, 240, 0, kEmptyValue),
    text("PSX_STEREO_SHED_PROBE_MS"),
    number("PSX_RENDER_PASS_BUDGET", 80, 5, 100, 10, kRangeDefault),
    text("PSX_VR_DESKTOP_MIRROR"),
    text("PSX_FRAME_GEN_FORCE"),
    text("PSX_FG_MAX_UNPLACED"),
    number("PSX_RP_DEBUG", 0, 0, 2),
    text("PSX_LANG"),
    text("PSX_XLATE_LE"),
    text("PSX_XLATE_CAPTURE"),
    text("PSX_XLATE_ALLOW_NUL"),
    flag("PSX_RENDER_PASS_VERIFY", 0),
    number("PSX_RENDER_PASS_WATCHDOG", 8000000, 1000, 7999999, 10, kRangeDefault),
    flag("PSX_STEREO_BASELINE", 1),
    text("PSX_STEREO_SHED_BUDGET_MS"),
    // the inspection server parses its own
    text("PSX_READ_WATCH"),
    text("PSX_RECORD_FRAME"),
    text("PSX_PC_PROBE"),
    text("PSX_CYC_WATCH"),
    text("PSX_CYC_WATCH_N"),
    text("PSX_QV_INTRO_PROBE"),
    text("PSX_WTRACE_BOOT_RANGES"),
    text("PSX_FN_FILTER"),
    text("PSX_DEBUG_INITIAL_PAD_TYPE"),
    text("PSX_DISPLAY_RING"),
    text("PSX_DEBUG_FMV_QUIET"),
    text("KELVANITE_XDELTA3"),
    text("XDG_DATA_HOME"),
    text("KELVANITE_TOOLCHAIN_DIR"),
    text("KELVANITE_PROJECT_ROOT"),
    text("KELVANITE_BUILD_DIR"),
    text("KELVANITE_FORCE_SETUP"),
    text("HOME"),
    text("PSX_RENDER_PASS_REFUSE"),
    text("PSX_RESIDENT_CACHE"),
    text("XDG_CACHE_HOME"),
    text("LNG_FORCE_USABLE_BOUNDS"),
    text("LNG_FORCE_SCALE"),
    text("LNG_TEST_HIDDEN"),
    text("LNG_BOOT_TIMING"),
    text("PSX_LAUNCHER_BOOT_TIMING"),
    text("DEDUZO_NETPLAY_LAUNCH"),
    text("DEDUZO_UI_PICKER_SELFTEST"),
    text("LNG_SCRIPT"),
    number("LNG_SMOKE_FRAMES", 0, kI32Min, kI32Max),
    flag_one("LNG_NAV_ALWAYS"),
    text("PSX_GAME_FILTER_OFFLINE_PROBE"),
    text("KELVANITE_TOOLCHAIN_REPO"),
    text("KELVANITE_TOOLCHAIN_WEB"),
    text("KELVANITE_TOOLCHAIN_API"),
    text("VORLEN_TOOLCHAIN_SKIP_UPDATE"),
    text("DEDUZO_DISC_HINT"),
    text("DEDUZO_APPIMAGE_PATH"),
    flag("PSX_RP_NOPREV", 0),
};

// Copies of the texts read (null: unset); plain pointers, so a query made
// during static initialisation finds them already zero.
char* s_text[PSX_SWITCH_COUNT];

// Both the load from the environment and psx_switch_set go through here, which keeps the text
// copy, the parsed value and the change count in step.
void store(int id, const char* text)
{
    // Freeing the old copy ends the life of a pointer that psx_switch_text returned earlier for
    // this switch. On the first store it is null, which free accepts.
    free(s_text[id]);
    // A copy is kept because the string getenv returns may change or vanish when the environment
    // is modified. Null stays null and means unset.
    s_text[id] = text ? strdup(text) : nullptr;
    g_psx_switch_values[id] = psx_switch_parse(&kRows[id], text);
    // The count moves before psx_chain_arm is called, because it is one of the inputs the armed
    // word stands for.
    ++g_psx_switch_gen;
    psx_chain_arm();
}

} // namespace

extern "C" {

// Depends on its arguments alone and touches no stored state, so it can be used before the
// switches are loaded and on rows outside the table.
int64_t psx_switch_parse(const PsxSwitchRow* row, const char* text)
{
    if (!row)
        return 0;
    // Unset and empty are different cases: null always yields the default, while empty text is
    // handled by each kind below.
    if (!text)
        return row->fallback;
    const bool empty = text[0] == '\0';
    switch (row->kind) {
    case PSX_SWITCH_FLAG:
        // An empty PSX_ICACHE keeps its default of 1. An empty PSX_BIOS_HLE, whose row has the
        // flag, becomes 0, while leaving it unset gives -1.
        if (empty)
            return (row->flags & PSX_SWITCH_EMPTY_IS_VALUE) ? 0 : row->fallback;
        // The first character decides: "0" and "01" are off, while "off" and "no" are on.
        return text[0] == '0' ? 0 : 1;
    case PSX_SWITCH_FLAG_ONE:
        // Empty text needs no special case, as its first character is the terminating null and the
        // result is 0.
        return text[0] == '1' ? 1 : 0;
    case PSX_SWITCH_FLAG_EXACT_ZERO_OFF:
        // The whole text must be "0" to switch this off; "00" and empty text both leave it on.
        return strcmp(text, "0") == 0 ? 0 : 1;
    case PSX_SWITCH_NUMBER: {
        // Without the flag, empty text counts as unset. With it, empty becomes 0 and still has to
        // pass the range test below.
        if (empty && !(row->flags & PSX_SWITCH_EMPTY_IS_VALUE))
            return row->fallback;
        // strtoll saturates instead of overflowing; the range does the rest
        const long long v = empty ? 0 : strtoll(text, nullptr, row->base);
        // Text without digits also arrives here as 0, so "abc" for PSX_RECURSION_LIMIT ends at its
        // minimum of 32.
        if (v < row->min || v > row->max) {
            // "200" for PSX_RENDER_PASS_BUDGET, whose range is 5 to 100, returns the default 80
            // and not the limit 100.
            if (row->flags & PSX_SWITCH_OUT_OF_RANGE_DEFAULT)
                return row->fallback;
            // "64" for PSX_FIBER_STACK_KB is raised to 256, and a negative number for a row
            // starting at 0 becomes 0.
            return v < row->min ? row->min : row->max;
        }
        return v;
    }
    case PSX_SWITCH_TEXT:
        // Empty text counts as set here too; only null, handled at the top, gives the default 0.
        return 1;
    }
    // Reached when the row's kind is none of those handled above.
    return row->fallback;
}

// Calling this again rereads the whole environment, so it replaces values put in place by
// psx_switch_set and invalidates the text pointers handed out before.
void psx_switches_load(void)
{
    for (int id = 0; id < PSX_SWITCH_COUNT; id++)
        store(id, getenv(kRows[id].name));
    // Set after the last store, so the flag does not announce a half-filled table.
    g_psx_switches_loaded = 1;
}

// Tells an empty variable from an unset one, which the value often cannot: a plain flag gives its
// default in both cases. The id must be a real switch; test the -1 of psx_switch_find before
// passing it on.
int psx_switch_present(PsxSwitchId id)
{
    if (!g_psx_switches_loaded)
        psx_switches_load();
    return s_text[id] ? 1 : 0;
}

const char* psx_switch_text(PsxSwitchId id)
{
    // The string belongs to the table and must not be freed by the caller. It stays valid until
    // this switch is stored again, by psx_switch_set or another load, and is null when the
    // variable is unset. The id must be in range here as well.
    if (!g_psx_switches_loaded)
        psx_switches_load();
    return s_text[id];
}

// Names are compared with case, and the result is an int because -1 for "no such switch" is not an
// id. It searches the constant rows, so nothing has to be loaded.
int psx_switch_find(const char* name)
{
    if (!name)
        return -1;
    for (int id = 0; id < PSX_SWITCH_COUNT; id++)
        if (strcmp(kRows[id].name, name) == 0)
            return id;
    return -1;
}

const PsxSwitchRow* psx_switch_row(PsxSwitchId id)
{
    // Unlike the text query this accepts a bad id and answers null. The row is constant data, so
    // the pointer stays valid for the whole run.
    return (id >= 0 && id < PSX_SWITCH_COUNT) ? &kRows[id] : nullptr;
}

void psx_switch_set(PsxSwitchId id, const char* text)
{
    if (id < 0 || id >= PSX_SWITCH_COUNT)
        return;
    // Loading first is essential: otherwise the next query would trigger the load and overwrite
    // this value with the one from the environment.
    if (!g_psx_switches_loaded)
        psx_switches_load();
    // Null text makes the switch unset, which brings back its row default; the process environment
    // itself is not changed.
    store(id, text);
}

} // extern "C"

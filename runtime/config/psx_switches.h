/* The PSX_* environment switches (and the few other variables the program
   reads): one table of name, parsing rule and default, read from the
   environment once (psx_switches_load at start-up, or on the first query)
   and kept for the rest of the process. Every unit asks here instead of
   reading the environment itself. Plain C. */
#ifndef PSX_CONFIG_SWITCHES_H
#define PSX_CONFIG_SWITCHES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum PsxSwitchId {
    /* guest machine core */
    PSX_SW_SPU_SAMPLE_EVENTS,
    PSX_SW_EXC_CLEAR_RESUME_LATCH,
    PSX_SW_SAME_THREAD_RESTORE,
    PSX_SW_DEFER_SWITCH,
    PSX_SW_HLE_SCHEDULER,
    PSX_SW_FIBER_STACK_KB,
    PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH,
    PSX_SW_MMIO_WAIT,
    PSX_SW_POLL_PROOF,
    PSX_SW_VELM_CARD_EVCB_PROTECT,
    PSX_SW_LOAD_DELAY,
    PSX_SW_FORCE_INTERP,
    PSX_SW_SHELLWIN_INTERP,
    PSX_SW_KERNEL_BLESS,
    PSX_SW_KERNEL_PATCH_RANGES,
    PSX_SW_EVENT_STEP_CONSERVATIVE,
    PSX_SW_IDLE_SKIP,
    PSX_SW_IDLE_SKIP_EXT,
    PSX_SW_ICACHE,
    PSX_SW_BIOS_HLE,
    PSX_SW_BIOS_HLE_KEEP_INTRO,
    /* interpreter */
    PSX_SW_RECURSION_LIMIT,
    PSX_SW_DIRTY_ENTRY_POLL,
    PSX_SW_MIXED_OWNER,
    PSX_SW_MIXED_STACK_KB,
    PSX_SW_PRECISE_SLICE,
    PSX_SW_PRECISE_ALWAYS,
    PSX_SW_PRECISE_MARGIN,
    PSX_SW_XPROBE_WATCH,
    PSX_SW_XPROBE_FRAME_TRIP,
    PSX_SW_XPROBE_STK_KB,
    PSX_SW_XPROBE_WARMUP,
    /* overlay loader */
    PSX_SW_OVERLAY_IRQ_SUPPRESS,
    PSX_SW_OVERLAY_IRQ_RATELIMIT,
    PSX_SW_OVERLAY_IRQ_BUDGET,
    PSX_SW_OVERLAY_IRQ_NO_CDROM,
    PSX_SW_OVERLAY_IRQ_DEFER_CDROM,
    PSX_SW_OVERLAY_IRQ_POST_PUMP,
    PSX_SW_OVERLAY_UNIT_IRQ_DEFER,
    PSX_SW_OVERLAY_UNIT_DEFER,
    PSX_SW_OVERLAY_IMAGE_WARM,
    PSX_SW_OVERLAY_CACHE_INVENTORY,
    PSX_SW_OVERLAY_BACKEND,
    PSX_SW_NATIVE_BLOCK,
    PSX_SW_OVERLAY_NATIVE_OFF,
    PSX_SW_OVERLAY_DIFF,
    PSX_SW_OVERLAY_DIFF_ADDR,
    PSX_SW_OVERLAY_FP_LOG,
    /* overlay capture and autocompile set-up */
    PSX_SW_OVERLAY_CAPTURES,
    PSX_SW_OVERLAY_CAPTURE_ROOT,
    PSX_SW_OVERLAY_ALLOW_STALE_TOOLCHAIN,
    PSX_SW_OVERLAY_AUTOCOMPILE_CMD,
    PSX_SW_OVERLAY_AUTOCOMPILE_OFF,
    PSX_SW_OVERLAY_AUTOCOMPILE_CWD,
    /* GPU */
    PSX_SW_POLLHACK_VBLANK,
    PSX_SW_NET_VRAM_DIRTY_VERIFY,
    /* OpenGL renderer: parsed by the renderer itself */
    PSX_SW_GL_MAX_DIM,
    PSX_SW_GL_VRAM_BUDGET_MB,
    PSX_SW_GL_HIRES_WINDOW,
    PSX_SW_GL_PBO_UPLOAD,
    /* diagnostics */
    PSX_SW_FNTRACE_ALL,
    PSX_SW_FNTRACE_ARM,
    PSX_SW_FRAME_TRACE,
    PSX_SW_FRAME_TRACE_CAP,
    PSX_SW_GCP_PERIOD,
    PSX_SW_PRESENT_IMAGE_RING,
    /* devices */
    PSX_SW_CD_DMA_TRACE,
    PSX_SW_SIO_PAD_SYNC_RX,
    PSX_SW_AUDIO_SHADOW,
    PSX_SW_RB_CD_BISECT,
    PSX_SW_POST_LOAD_PROBE,
    PSX_SW_FMV_HD_DIR,
    PSX_SW_FMV_HD_LEGACY,
    PSX_SW_GEOMETRY_CORRECTION,
    PSX_SW_PERSPECTIVE_TEXTURING,
    PSX_SW_PGXP_CPU_MODE,
    PSX_SW_PGXP_CULLING,
    /* save states and netplay state */
    PSX_SW_RB_SPU_DIG_REGS_ONLY,
    PSX_SW_NET_LOBBY_URL,
    PSX_SW_REWIND,
    PSX_SW_REWIND_INTERVAL,
    PSX_SW_REWIND_FMV_INTERVAL,
    PSX_SW_REWIND_DEPTH,
    PSX_SW_RB_SELFCHECK,
    PSX_SW_RB_SELFCHECK_INTERVAL,
    PSX_SW_RB_SELFCHECK_SPAN,
    PSX_SW_RB_SELFCHECK_FAULT,
    PSX_SW_RB_SELFCHECK_PRIME,
    PSX_SW_RB_SELFCHECK_MASH,
    PSX_SW_RB_SELFCHECK_MASH_RATE,
    PSX_SW_RB_SELFCHECK_MASH_SEED,
    PSX_SW_NET_SLOT,
    PSX_SW_NET_HOST_SPECTATES,
    PSX_SW_NET_SLOTS,
    PSX_SW_NET_INPUT_PLAYER,
    PSX_SW_NET_DELAY,
    PSX_SW_NET_PREDICTION,
    PSX_SW_NET_FORCE_TURN,
    PSX_SW_NET_TRANSPORT,
    PSX_SW_NET_MODE,
    PSX_SW_NET_GUEST_MEMCARD,
    PSX_SW_NET_SESSION_ID,
    PSX_SW_NET_BIND,
    PSX_SW_NET_PEER,
    PSX_SW_START_BISECT,
    PSX_SW_START_BISECT_NO_GC_UPDATE_IN_ADMIT,
    PSX_SW_START_BISECT_NO_TIPHOLD_CAPTURE,
    PSX_SW_START_BISECT_NO_CATCHUP,
    PSX_SW_START_BISECT_NO_REPLAY_PRODUCE,
    PSX_SW_START_BISECT_SPIN,
    PSX_SW_START_CONSUMER,
    /* start-up, frame loop and audio output */
    PSX_SW_HEADLESS,
    PSX_SW_HIDDEN_WINDOW,
    PSX_SW_FAST_FORWARD_SPEED,
    PSX_SW_HOST_REFRESH_HZ,
    PSX_SW_HOST_REFRESH_MAX_HZ,
    PSX_SW_TRUST_DRIVER_VSYNC,
    PSX_SW_KELVANITE_AUDIO_LEGACY,
    /* host glue, probes and presentation */
    PSX_SW_DYNRES_FORCE,
    PSX_SW_DYNRES_TRACE,
    PSX_SW_DYNRES,
    PSX_SW_DYNRES_MIN,
    PSX_SW_EXCLUSIVE_REFRESH_HZ,
    PSX_SW_FRAME_REPORT_MS,
    PSX_SW_OPENXR_READY_FILE,
    PSX_SW_LOAD_SLOT,
    PSX_SW_RUMBLE_TRACE,
    PSX_SW_OVERLAY,
    PSX_SW_NET_FMV_PRESENT_DIV,
    PSX_SW_HOLD_PADS,
    PSX_SW_DEV_INPUT,
    PSX_SW_FPS_TELEMETRY,
    PSX_SW_RUNTIME_PERF_DIAG,
    PSX_SW_RUNTIME_PERF_DIAG_MS,
    PSX_SW_BENCH_WINDOW,
    PSX_SW_FRAME_BLEND,
    /* start-up: run limits, traces, title overrides, netplay, launcher */
    PSX_SW_FRAME_LIMIT,
    PSX_SW_EXIT_HALT,
    PSX_SW_PARITY_TRACE,
    PSX_SW_PARITY_TCB,
    PSX_SW_PARITY_TRIGGER,
    PSX_SW_PARITY_WATCH,
    PSX_SW_DEVTRACE,
    PSX_SW_GUEST_CYCLE_SCALE,
    PSX_SW_GTE_FOV_SCALE,
    PSX_SW_LOW_LATENCY_INPUT,
    PSX_SW_NETPLAY,
    PSX_SW_NO_LAUNCHER,
    PSX_SW_GAME_MODE,
    /* the desktop game-mode detection looks at (not switches) */
    PSX_SW_XDG_CURRENT_DESKTOP,
    PSX_SW_GAMESCOPE_WAYLAND_DISPLAY,
    PSX_SW_STEAM_GAMEPAD_UI,
    /* the package a bundled build runs from (a path, not a switch) */
    PSX_SW_APPIMAGE,
    /* the OpenGL renderer's PGXP depth test and seams: numbers as text */
    PSX_SW_PGXP_DEPTH_NEAR,
    PSX_SW_PGXP_DEPTH_TOL,
    PSX_SW_PGXP_TRI_LOG,
    PSX_SW_PGXP_SEAM_PX,
    /* the OpenGL renderer's replacement-texture cache budget, MiB */
    PSX_SW_HD_GL_CACHE_MIB,
    /* every scene counts as a game scene for widescreen */
    PSX_SW_WS_FORCE_2D,
    /* the OpenGL renderer's native-wide stencils rebuilt over whole
       surfaces, and its dynamic-resolution step timing */
    PSX_SW_GL_WIDE_STENCIL_FULL,
    PSX_SW_DYNRES_TIMING,
    /* the OpenGL presenter's screenshots: generated frames only (on when
       set and not starting with '0'), and burst length */
    PSX_SW_PRESENT_SHOT_GENERATED,
    PSX_SW_PRESENT_SHOT_BURST,
    /* swap gaps are measured when exactly "1" */
    PSX_SW_PRESENT_TIMING,
    /* the present log probes the window and the surface */
    PSX_SW_GL_PRESENT_PROBE,
    /* the screen kind of the display read-out: raw, crt, composite, trinitron */
    PSX_SW_SCREEN,
    /* the CRC-named texture pack opened when no folder is given */
    PSX_SW_KELVANITE_HD_TEXTURE_ROOT,
    /* a post-effect preset file that wins over every configured one */
    PSX_SW_POST_SHADER,
    /* the bloom strength in place of the configured one (a decimal number) */
    PSX_SW_BLOOM,
    /* temporal blending prints its cadence line (not empty, not "0...") */
    PSX_SW_GL_INTERP_DIAG,
    /* the OpenGL renderer's native-wide pass waits in its draw queue
       (off when starting with '0') */
    PSX_SW_GL_WIDE_QUEUE,
    /* the OpenGL render thread's GPU frame timing: off when the text
       begins with '0' */
    PSX_SW_DYNRES_GPU_TIMER,
    /* the stereo shed policy: allowed (not "0..."), the hysteresis factor,
       the longest streak of shed pairs and the longest shedding time before
       a probe pair; each read by the policy's own rule */
    PSX_SW_STEREO_SHED,
    PSX_SW_STEREO_SHED_HYSTERESIS,
    PSX_SW_STEREO_SHED_MAX_STREAK,
    PSX_SW_STEREO_SHED_PROBE_MS,
    /* the share of a frame interpolation passes may take, percent 5..100 */
    PSX_SW_RENDER_PASS_BUDGET,
    /* the VR desktop mirror: "0" off, "sbs"/"both"/"2", "right"/"r"/"3" */
    PSX_SW_VR_DESKTOP_MIRROR,
    /* frame generation goes on when the camera fit is refused or the queue
       is behind (the text begins with '1') */
    PSX_SW_FRAME_GEN_FORCE,
    /* the share of the largest view unplaced geometry may cover before an
       in-between frame is skipped (a decimal number; 0.02 when unset) */
    PSX_SW_FG_MAX_UNPLACED,
    /* frame generation's reprojection shows its grid (1) or its ids (2) */
    PSX_SW_RP_DEBUG,
    /* run-time text translation: the table language (non-empty overrides the
       settings), byte order of converted codes ("1": low byte first),
       capture of untranslated text ("0" off, "1" on), replacement of records
       holding control bytes ("1") */
    PSX_SW_LANG,
    PSX_SW_XLATE_LE,
    PSX_SW_XLATE_CAPTURE,
    PSX_SW_XLATE_ALLOW_NUL,
    /* render passes: the restore check (on unless empty or "0..."), the
       guest cycle limit of one pass (1000..7999999, else 8000000), the
       second eye's reuse of the first eye's checkpoint (off with "0...")
       and the stereo pair budget in ms (text, used when 0 < ms < 1000) */
    PSX_SW_RENDER_PASS_VERIFY,
    PSX_SW_RENDER_PASS_WATCHDOG,
    PSX_SW_STEREO_BASELINE,
    PSX_SW_STEREO_SHED_BUDGET_MS,
    /* the inspection server's, read when it starts (texts it parses) */
    PSX_SW_READ_WATCH,
    PSX_SW_RECORD_FRAME,
    PSX_SW_PC_PROBE,
    PSX_SW_CYC_WATCH,
    PSX_SW_CYC_WATCH_N,
    PSX_SW_QV_INTRO_PROBE,
    PSX_SW_WTRACE_BOOT_RANGES,
    PSX_SW_FN_FILTER,
    PSX_SW_DEBUG_INITIAL_PAD_TYPE,
    PSX_SW_DISPLAY_RING,
    PSX_SW_DEBUG_FMV_QUIET,
    /* the VCDIFF decoder that builds derived discs (empty: the default
       beside the mods root) */
    PSX_SW_KELVANITE_XDELTA3,
    /* the per-user data folder of the imports and other kept files */
    PSX_SW_XDG_DATA_HOME,
    /* the code generator host: where its toolchain pack, project folder and
       build folder are (texts), setup forced (a text not starting "0"), and
       the per-user data folders the toolchain caches live in */
    PSX_SW_KELVANITE_TOOLCHAIN_DIR,
    PSX_SW_KELVANITE_PROJECT_ROOT,
    PSX_SW_KELVANITE_BUILD_DIR,
    PSX_SW_KELVANITE_FORCE_SETUP,
    PSX_SW_HOME,
    /* the OpenGL renderer refuses every render pass (debug; set, not
       empty and not starting with "0") */
    PSX_SW_RENDER_PASS_REFUSE,
    /* the resident disc cache's pack folder (else the per-user cache) */
    PSX_SW_PSX_RESIDENT_CACHE,
    /* the per-user cache folder */
    PSX_SW_XDG_CACHE_HOME,
    /* the launcher window: a usable area "WxH" in place of the display's,
       a UI scale in (1, 4], hidden under a UI script, start-up timing
       probes (texts not starting "0") */
    PSX_SW_LNG_FORCE_USABLE_BOUNDS,
    PSX_SW_LNG_FORCE_SCALE,
    PSX_SW_LNG_TEST_HIDDEN,
    PSX_SW_LNG_BOOT_TIMING,
    PSX_SW_PSX_LAUNCHER_BOOT_TIMING,
    /* the launch record a netplay front end left for the launcher */
    PSX_SW_DEDUZO_NETPLAY_LAUNCH,
    /* the file-picker self-test runs in place of the launcher */
    PSX_SW_DEDUZO_UI_PICKER_SELFTEST,
    /* the launcher's UI test script (text), its frame limit (frames; 0
       none) and the always-visible navigation cursor (first character 1) */
    PSX_SW_LNG_SCRIPT,
    PSX_SW_LNG_SMOKE_FRAMES,
    PSX_SW_LNG_NAV_ALWAYS,
    /* the title's netplay function hooks also run offline (exactly "1") */
    PSX_SW_GAME_FILTER_OFFLINE_PROBE,
    /* the code generator host's toolchain releases: the repository
       ("owner/name"), the web and API addresses (scheme and host), and
       the update check off (set, not empty, not starting "0") */
    PSX_SW_KELVANITE_TOOLCHAIN_REPO,
    PSX_SW_KELVANITE_TOOLCHAIN_WEB,
    PSX_SW_KELVANITE_TOOLCHAIN_API,
    PSX_SW_VORLEN_TOOLCHAIN_SKIP_UPDATE,
    /* the launcher's disc pick starts beside a hinted file, its file
       browser in the packaged program's folder (HOME is a row above) */
    PSX_SW_DEDUZO_DISC_HINT,
    PSX_SW_DEDUZO_APPIMAGE_PATH,
    /* frame generation's reprojection never takes a matched HUD element's
       place from the other real picture */
    PSX_SW_RP_NOPREV,
    PSX_SWITCH_COUNT
} PsxSwitchId;

/* How a switch's text becomes its value. Unset always gives the default. */
typedef enum PsxSwitchKind {
    /* Empty gives the default (or 0 with PSX_SWITCH_EMPTY_IS_VALUE); a
       first character '0' gives 0; anything else 1. */
    PSX_SWITCH_FLAG,
    /* 1 exactly when the first character is '1', else 0. */
    PSX_SWITCH_FLAG_ONE,
    /* 0 exactly for the text "0"; anything else (empty too) 1. */
    PSX_SWITCH_FLAG_EXACT_ZERO_OFF,
    /* A number (base 10, or 0 for a 0x/0 prefix) limited to [min, max]:
       clamped, or the default with PSX_SWITCH_OUT_OF_RANGE_DEFAULT. Empty
       gives the default (or 0 with PSX_SWITCH_EMPTY_IS_VALUE). */
    PSX_SWITCH_NUMBER,
    /* Text kept as it is; the value is 1 when set. */
    PSX_SWITCH_TEXT,
} PsxSwitchKind;

enum {
    PSX_SWITCH_EMPTY_IS_VALUE = 1u << 0,
    PSX_SWITCH_OUT_OF_RANGE_DEFAULT = 1u << 1,
};

typedef struct PsxSwitchRow {
    const char* name;
    PsxSwitchKind kind;
    int64_t fallback; /* value when unset; -1 for a flag means "the caller decides" */
    int64_t min, max; /* numbers only */
    int base;         /* numbers only: 10, or 0 for automatic */
    uint32_t flags;
} PsxSwitchRow;

/* Values by id, valid once loaded; use psx_switch(). */
extern int64_t g_psx_switch_values[PSX_SWITCH_COUNT];
extern int g_psx_switches_loaded;
/* Moves on whenever a value is stored, so a cache of values can tell that
   none changed with one compare. */
extern uint32_t g_psx_switch_gen;

/* Reads every switch from the environment. Called once at start-up; the
   first query loads the table when nobody did. */
void psx_switches_load(void);

static inline int64_t psx_switch(PsxSwitchId id)
{
    if (!g_psx_switches_loaded)
        psx_switches_load();
    return g_psx_switch_values[id];
}

/* 1 when the environment held the switch (empty counts). */
int psx_switch_present(PsxSwitchId id);
/* The switch's text as read, or null when unset. */
const char* psx_switch_text(PsxSwitchId id);
/* The id of a switch by its variable name, or -1. */
int psx_switch_find(const char* name);
const PsxSwitchRow* psx_switch_row(PsxSwitchId id);
/* The value text (null: unset) gives under row's rule. */
int64_t psx_switch_parse(const PsxSwitchRow* row, const char* text);

/* Test hook: sets one switch as if the environment held text (null:
   unset), loading the others first when needed. */
void psx_switch_set(PsxSwitchId id, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CONFIG_SWITCHES_H */

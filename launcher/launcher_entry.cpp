// The launcher entry: window size from launcher-window.ini, the model over
// the host's records, the interface loop, and the result back to the host.
#include "launcher/launcher_entry.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "config/psx_switches.h"
#include "launcher/launcher_backend.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_boot_timing.h"
#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_handoff.h"
#include "launcher/launcher_jobs.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_theme.h"
#include "launcher/platform_settings_ini.h"
#include "platform/psx_process.h"

namespace {

// Runs one launcher session from start to result. The main call first deals with a self-test or a
// netplay record, either of which can end it before a window opens. Otherwise it reads the saved
// window size, opens the platform, builds a model from the host's settings and gives both to the
// interface loop. The action number that comes back decides what is saved, copied out and
// returned. The relaunch program outlives the call, so the host can ask for it afterwards.
const int32_t kDefaultW = 1100, kDefaultH = 880;
const char kWindowFile[] = "launcher-window.ini";

// Emptied at the start of each run and filled only by action 3 with a generated path, so an answer
// never comes from an earlier run.
char g_last_relaunch_exe[512];

void copy_cut(char* out, int size, const char* text)
{
    if (!out || size <= 0) return;
    snprintf(out, (size_t)size, "%s", text ? text : "");
}

bool equal_nocase(const char* a, const char* b)
{
    // Null equals nothing, not even another null, so a missing system title never matches.
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    // At least one text has ended here; they are equal only if both have, so "ab" and "abc"
    // differ.
    return *a == *b;
}

// The same limits as launcher_window_dimension, so a size that is written can be read back.
bool dimension_ok(int32_t v) { return v >= 200 && v <= 16384; }

} // namespace

const char* launcher_i18n_language(void) { return "en"; }
const char* launcher_i18n_text(const char* text) { return text ? text : ""; }

void deduzo_launcher_set_preserve_sdl(int preserve) { launcher_platform_set_quit_sdl(!preserve); }

int deduzo_launcher_relaunch_exe(char* buffer, int size)
{
    if (!buffer || size <= 0 || !g_last_relaunch_exe[0]) return 0;
    copy_cut(buffer, size, g_last_relaunch_exe);
    return 1;
}

int launcher_window_dimension(const char* text)
{
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    // strtol stops at the first character that is no digit; end still at text means that it found
    // no number.
    if (end == text || errno == ERANGE || v < 200 || v > 16384) return 0;
    // The parser passes lines with their line ending, so trailing white space has to pass:
    // "1100\r\n" gives 1100, "1100px" gives 0.
    for (; *end; ++end)
        if (*end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') return 0;
    return (int)v;
}

int launcher_window_file_path(const char* config_path, char* out, int out_size)
{
    if (out && out_size > 0) out[0] = 0;
    if (!config_path || !config_path[0] || !out || out_size <= 0) return 0;
    const char* slash = nullptr;
    for (const char* c = config_path; *c; ++c)
        if (*c == '/' || *c == '\\') slash = c;
    // The folder part keeps its slash: "games/a.ini" gives 6 bytes, "games/". Without a slash it
    // is empty and the bare file name results.
    const size_t folder = slash ? (size_t)(slash - config_path + 1) : 0;
    // Both limits are checked before anything is copied. The folder part may take at most 1003
    // bytes, and sizeof counts the name's closing zero, which the second memcpy brings along.
    if (folder + 21 > 1024 || folder + sizeof kWindowFile > (size_t)out_size) return 0;
    memcpy(out, config_path, folder);
    memcpy(out + folder, kWindowFile, sizeof kWindowFile);
    return 1;
}

void launcher_window_file_parse(const char* text, size_t size, int32_t* w, int32_t* h)
{
    int32_t fw = 0, fh = 0;
    // read as lines of at most 255 characters: a longer line goes on as
    // the next piece
    size_t pos = 0;
    while (text && pos < size) {
        size_t end = pos;
        while (end < size && end - pos < 255 && text[end] != '\n') ++end;
        if (end < size && text[end] == '\n' && end - pos < 255) ++end;
        const std::string line(text + pos, end - pos);
        pos = end;
        // The key must start the line, and the last line with a key wins, even when its value is
        // bad and turns the number back to 0.
        if (line.compare(0, 14, "logical_width=") == 0) fw = launcher_window_dimension(line.c_str() + 14);
        else if (line.compare(0, 15, "logical_height=") == 0) fh = launcher_window_dimension(line.c_str() + 15);
    }
    // The two numbers stand or fall together: a width of 1500 without a valid height gives 1100 x
    // 880, not 1500 x 880.
    if (fw == 0 || fh == 0) {
        fw = kDefaultW;
        fh = kDefaultH;
    }
    *w = fw;
    *h = fh;
}

void launcher_window_file_read(const char* path, int32_t* w, int32_t* h)
{
    std::string text;
    FILE* f = path && path[0] ? fopen(path, "rb") : nullptr;
    if (f) {
        char buf[4096];
        // the file is a few lines; a huge one is read no further than 64 KiB
        for (size_t n; text.size() < 65536 && (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        fclose(f);
    }
    // A file that could not be opened leaves the text empty, which the parser turns into the
    // default size.
    launcher_window_file_parse(text.data(), text.size(), w, h);
}

void launcher_window_file_write(const char* path, int32_t w, int32_t h)
{
    if (!path || !path[0] || !dimension_ok(w) || !dimension_ok(h)) return;
    FILE* f = fopen(path, "wb");
    if (!f) return;
    fprintf(f, "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n", (int)w, (int)h);
    fclose(f);
}

int deduzo_launcher_run_window(const char* title, DeduzoLauncherCSettings* settings,
                               const DeduzoLauncherCGameInfo* info, void*, const char* media_path, char* out_path,
                               int out_size)
{
    g_last_relaunch_exe[0] = 0;
    if (launcher_file_picker_selftest()) return DEDUZO_LAUNCHER_UNAVAILABLE;
    const char* record = psx_switch_text(PSX_SW_DEDUZO_NETPLAY_LAUNCH);
    if (record && record[0]) {
        // The path is copied out before the switch is cleared, so the hand-off does not depend on
        // the switch's own text.
        char path[1024];
        snprintf(path, sizeof path, "%s", record);
        // nothing started later inherits the record
        psx_env_set("DEDUZO_NETPLAY_LAUNCH", "");
        psx_switch_set(PSX_SW_DEDUZO_NETPLAY_LAUNCH, "");
        return launcher_netplay_handoff(path, settings, info, media_path, out_path, out_size);
    }
    launcher_boot_timing_mark("rui:run_window:enter");

    char window_file[1100] = {0};
    const bool have_file = info && launcher_window_file_path(info->config_path, window_file, sizeof window_file);
    int32_t w = kDefaultW, h = kDefaultH;
    if (have_file) launcher_window_file_read(window_file, &w, &h);

    LauncherPlatform platform;
    if (!launcher_platform_open(&platform, title, w, h)) return DEDUZO_LAUNCHER_UNAVAILABLE;

    // the model is large: keep it off the stack
    std::unique_ptr<LauncherModel> model(new LauncherModel());
    if (info) {
        launcher_platform_set_icon(&platform, info->window_icon_path);
        // In resume mode the host's settings go into the model as they were passed, without a load
        // from disk.
        if (!info->resume_mode) launcher_settings_load(settings, info);
    }
    launcher_model_init(model.get(), settings, info, media_path);
    model->platform_ini_active = info && equal_nocase(info->system_title, "SUPER NINTENDO") ? 1 : 0;
    launcher_binds_load(model.get(), info ? info->config_path : nullptr, info ? info->keybinds_path : nullptr);
    // Taken after the binds are loaded and before the loop, so the save below gets both the
    // starting and the final settings.
    const DeduzoLauncherCSettings run_start = model->settings;
    launcher_boot_timing_mark("rui:model+binds_ready");

    const LauncherTheme theme = launcher_theme_make(launcher_theme_id_for(info ? info->system_code : nullptr));
    const int action = launcher_backend_run(&platform, model.get(), &theme);
    // a set-up job still running ends before the model goes
    launcher_jobs_wait();

    // The size is read from the platform before it is closed. A negative action leaves the file as
    // it was.
    if (have_file && action >= 0) launcher_window_file_write(window_file, platform.logical_w, platform.logical_h);
    launcher_platform_close(&platform);
    launcher_boot_timing_mark("rui:platform_closed");
    // no interface loop in this build: start-up goes on as without a launcher
    if (action < 0) return DEDUZO_LAUNCHER_UNAVAILABLE;
    // This return comes before the commit and the save, so the session's edits reach neither the
    // host nor the disk.
    if (model->quit_now) return DEDUZO_LAUNCHER_HANDOFF;

    // From here on the edits are kept for every outcome, a plain close included.
    if (settings) launcher_model_commit(model.get(), settings);
    launcher_settings_save(&model->settings, &run_start, info);
    if (action == 1 || action == 3) {
        if (out_path && out_size > 0)
            copy_cut(out_path, out_size, model->media_path[0] ? model->media_path : media_path ? media_path : "");
        if (action == 1) return DEDUZO_LAUNCHER_PLAY;
        if (model->generated_path[0]) copy_cut(g_last_relaunch_exe, sizeof g_last_relaunch_exe, model->generated_path);
        return DEDUZO_LAUNCHER_RELAUNCH;
    }
    // Must follow the commit, which writes to the same settings; a closed launcher thus leaves no
    // netplay launch behind for the host.
    if (settings) memset(&settings->netplay_launch, 0, sizeof settings->netplay_launch);
    return DEDUZO_LAUNCHER_CLOSED;
}

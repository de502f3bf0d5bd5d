// The platform settings INI as outside input: the first byte chooses which
// optional keys the host offers, the rest is the file. Whatever the reading
// takes must survive the writer: saving the values read (against a block of
// values no file can give) into an empty file and reading that file again
// must give the same values.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz_scratch.h"
#include "launcher/platform_settings_ini.h"

namespace {

DeduzoLauncherCSettings sentinel()
{
    DeduzoLauncherCSettings s;
    memset(&s, 0, sizeof s);
    // every number field reads -7: below every range, so never written
    for (int32_t* p : {&s.window_scale, &s.fullscreen, &s.ignore_aspect_ratio, &s.linear_filtering, &s.output_method,
                       &s.aspect, &s.frame_blend, &s.vsync, &s.audio_enabled, &s.audio_rate, &s.volume,
                       &s.msu1_enabled, &s.skip_launcher, &s.run_ahead, &s.rewind_enabled, &s.rewind_depth,
                       &s.rewind_interval, &s.input_source[0], &s.input_source[1], &s.deadzone[0], &s.deadzone[1]})
        *p = -7;
    return s;
}

bool same_text(const char* a, const char* b) { return strcmp(a, b) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratch scratch("platini_fuzz");
    if (size < 1) return 0;
    const std::string path = (scratch.dir / "config.ini").string();
    const uint8_t f = data[0];
    DeduzoLauncherCGameInfo host;
    memset(&host, 0, sizeof host);
    host.system_title = "SUPER NINTENDO";
    host.config_path = path.c_str();
    host.shader_offered = f & 1;
    host.display_aspect_offered = f >> 1 & 1;
    host.frame_blend_offered = f >> 2 & 1;
    host.vsync_offered = f >> 3 & 1;
    host.renderer_offered = f >> 4 & 1;
    host.msu1_offered = f >> 5 & 1;
    host.run_ahead_offered = f >> 6 & 1;
    host.rewind_offered = f >> 7 & 1;
    // the settings block is some 11 KB: kept off the stack
    static DeduzoLauncherCSettings start, read, back;
    start = sentinel();
    read = start;
    launcher_settings_parse(&read, &host, reinterpret_cast<const char*>(data + 1), size - 1);
    struct Text {
        char* field;
        size_t size;
    } texts[] = {{read.shader_path, sizeof read.shader_path},
                 {read.renderer_id, sizeof read.renderer_id},
                 {read.msu1_dir, sizeof read.msu1_dir},
                 {read.pad_guid[0], sizeof read.pad_guid[0]},
                 {read.pad_guid[1], sizeof read.pad_guid[1]}};
    for (const Text& t : texts) {
        if (!memchr(t.field, 0, t.size)) abort();  // every text stays terminated in its field
        if (strchr(t.field, '\r')) t.field[0] = 0;  // never written (a line break): leave it out
    }

    remove(path.c_str());
    launcher_settings_save(&read, &start, &host);
    back = start;
    launcher_settings_load(&back, &host);
    const bool numbers_same =
        read.window_scale == back.window_scale && read.fullscreen == back.fullscreen &&
        read.ignore_aspect_ratio == back.ignore_aspect_ratio && read.linear_filtering == back.linear_filtering &&
        read.output_method == back.output_method && read.aspect == back.aspect && read.frame_blend == back.frame_blend &&
        read.vsync == back.vsync && read.audio_enabled == back.audio_enabled && read.audio_rate == back.audio_rate &&
        read.volume == back.volume && read.msu1_enabled == back.msu1_enabled &&
        read.skip_launcher == back.skip_launcher && read.run_ahead == back.run_ahead &&
        read.rewind_enabled == back.rewind_enabled && read.rewind_depth == back.rewind_depth &&
        read.rewind_interval == back.rewind_interval && read.input_source[0] == back.input_source[0] &&
        read.input_source[1] == back.input_source[1] && read.deadzone[0] == back.deadzone[0] &&
        read.deadzone[1] == back.deadzone[1];
    const bool texts_same = same_text(read.shader_path, back.shader_path) &&
                            same_text(read.renderer_id, back.renderer_id) && same_text(read.msu1_dir, back.msu1_dir) &&
                            same_text(read.pad_guid[0], back.pad_guid[0]) &&
                            same_text(read.pad_guid[1], back.pad_guid[1]);
    if (!numbers_same || !texts_same) {
        fprintf(stderr, "platform settings: values read differ after a save and a load\n");
        abort();
    }
    return 0;
}

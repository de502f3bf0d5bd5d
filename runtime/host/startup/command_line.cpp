// Command-line parse of the game host.
#include "host/startup/command_line.h"

#include "config/host_paths.h"
#include "config/psx_switches.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/session_flags.h"
#include "platform/psx_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the argument words into StartupOptions, the headless and hidden-window globals and the
// netplay settings in one pass from left to right. Each option that matches takes its own words
// and continues, so a word that reaches the end of the loop is either ignored or a candidate for
// the BIOS. Path options may take several words through read_path, the other value options take
// one. Help and version requests are found by a separate scan, and the environment switches are
// applied by their own function after the parse.
bool is(const char* word, const char* option)
{
    return std::strcmp(word, option) == 0;
}

// Reads the path after the option at argv[i]; returns it and sets `last` to
// the index of its last word. The longest run of words (joined by single
// spaces, up to a word beginning with "--") naming an existing entry wins;
// without one the single next word is the value.
std::string read_path(int argc, char** argv, int i, int& last)
{
    // The caller must have checked that a word follows the option. This first word is taken even
    // when it begins with "--", because the stop test below only looks at the words after it.
    std::string candidate = argv[i + 1];
    std::string best;
    int best_last = -1;
    for (int j = i + 1;;) {
        // A hit does not end the search, so a folder named "My" cannot cut short "My Game.cue".
        // For "--disc My Game.cue --headless" the candidates are "My" and "My Game.cue"; if the
        // second exists, `last` becomes i + 2 and parsing resumes at "--headless".
        if (runtime_path_exists(KelvaniteV4::path_from_utf8(candidate))) {
            best = candidate;
            best_last = j;
        }
        if (j + 1 >= argc || std::strncmp(argv[j + 1], "--", 2) == 0)
            break;
        j++;
        candidate += ' ';
        candidate += argv[j];
    }
    // With "--disc a.cue bios.bin", where only "a.cue" exists, the longer candidate fails and
    // "bios.bin" stays on the line as a plain word.
    if (best_last >= 0) {
        last = best_last;
        return best;
    }
    // Nothing existed, so just one word is used up and the value is returned unchecked. The words
    // after it are parsed as ordinary arguments.
    last = i + 1;
    return argv[i + 1];
}

// Taking the array by reference keeps its size, so sizeof gives 64 and not the size of a pointer.
// A longer address is cut to 63 characters plus the terminator.
void copy_address(char (&dst)[64], const char* src)
{
    std::snprintf(dst, sizeof dst, "%s", src);
}

} // namespace

void command_line_parse(int argc, char** argv, StartupOptions& o, PsxNetplayConfig* net)
{
    for (int i = 1; i < argc; i++) {
        const char* w = argv[i];
        const bool has_value = i + 1 < argc;
        const char* v = has_value ? argv[i + 1] : nullptr;

        // Without a following word no value option matches; it then drops through to the test for
        // a leading '-' and is ignored.
        if (has_value && (is(w, "--bios") || is(w, "--game") || is(w, "--disc") ||
                          is(w, "--memcard-dir"))) {
            int last = i + 1;
            std::string path = read_path(argc, argv, i, last);
            if (is(w, "--bios")) {
                o.bios_path = std::move(path);
                o.bios_given = true;
                o.bios_on_command_line = true;
            } else if (is(w, "--game")) {
                o.config_path = std::move(path);
            } else if (is(w, "--disc")) {
                o.disc_path = std::move(path);
            } else {
                o.memcard_dir = std::move(path);
            }
            // The loop's own increment then steps to the first word after the path.
            i = last;
            continue;
        }
        if (has_value && is(w, "--debug-port")) {
            // the inspection server starts only when asked for here
            char* end = nullptr;
            // strtol reports overflow through errno and does not clear it on success, so a
            // leftover value would reject a good port.
            errno = 0;
            const long port = std::strtol(v, &end, 10);
            // Each test catches a different bad value: "abc" leaves end at v, "80x" leaves text
            // behind, a huge number sets errno, and 70000 or -1 fails the range.
            if (end != v && *end == '\0' && errno == 0 && port >= 0 && port <= 65535)
                o.debug_port = int(port);
            else
                std::fprintf(stderr, "kelvanite: --debug-port wants a port from 0 to 65535, not '%s'; the inspection "
                                     "server is not started\n", v);
            i++;
            continue;
        }
        // An unknown name leaves the renderer as it was, but its word is still used up so that it
        // cannot be taken for the BIOS.
        if (has_value && is(w, "--renderer")) {
            if (is(v, "software"))
                o.renderer = 0;
            else if (is(v, "opengl"))
                o.renderer = 1;
            else if (is(v, "vulkan"))
                o.renderer = 2;
            i++;
            continue;
        }
        if (has_value && is(w, "--window-title")) {
            o.window_title = v;
            i++;
            continue;
        }
        if (has_value && is(w, "--netplay-query")) {
            o.force_launcher = true;
            i++;
            continue;
        }
        if (is(w, "--launcher-disc-check")) {
            o.launcher_disc_check = true;
            continue;
        }
        if (is(w, "--launcher")) {
            o.force_launcher = true;
            psx_env_set("DEDUZO_LAUNCHER_PREGAME", "1");
            continue;
        }
        if (is(w, "--no-launcher")) {
            o.no_launcher = true;
            continue;
        }
        if (is(w, "--game-mode")) {
            o.game_mode = 1;
            continue;
        }
        if (is(w, "--no-game-mode")) {
            o.game_mode = 0;
            continue;
        }
        // Words are compared whole, so this option and "--headless" never match each other and
        // their order here does not matter.
        if (is(w, "--headless-opengl")) {
            g_headless = 1;
            g_headless_opengl = 1;
            o.no_launcher = true;
            continue;
        }
        if (is(w, "--headless")) {
            g_headless = 1;
            o.no_launcher = true;
            continue;
        }
        if (is(w, "--hidden-window")) {
            g_hidden_window = 1;
            o.no_launcher = true;
            continue;
        }
        if (is(w, "--netplay")) {
            if (net)
                net->enabled = 1;
            continue;
        }
        // Giving one of these switches netplay on by itself, without "--netplay". When `net` is
        // null the value is still skipped; otherwise the 1 of "--net-slot 1" would become the BIOS
        // path. atoi turns text without leading digits into 0.
        if (has_value && (is(w, "--net-slot") || is(w, "--net-input-player") ||
                          is(w, "--net-bind") || is(w, "--net-peer") || is(w, "--net-delay") ||
                          is(w, "--net-session-id"))) {
            if (net) {
                net->enabled = 1;
                if (is(w, "--net-slot"))
                    net->local_slot = std::atoi(v);
                else if (is(w, "--net-input-player"))
                    net->input_player = std::atoi(v);
                else if (is(w, "--net-bind"))
                    copy_address(net->bind, v);
                else if (is(w, "--net-peer"))
                    copy_address(net->peer, v);
                else if (is(w, "--net-delay"))
                    net->input_delay = std::atoi(v);
                else
                    net->session_id = uint32_t(std::strtoul(v, nullptr, 10));
            }
            i++;
            continue;
        }
        // unmatched: other options (and value options without their value)
        // are ignored; a plain word is the BIOS when none was given yet
        if (w[0] == '-')
            continue;
        // The flag is shared with "--bios", so a plain word never replaces a BIOS that was already
        // given, while a later "--bios" does. A plain word is used as it stands, without the
        // joining that read_path does.
        if (!o.bios_given) {
            o.bios_path = w;
            o.bios_given = true;
            o.bios_on_command_line = true;
            continue;
        }
        std::fprintf(stderr,
                     "kelvanite: ignoring unexpected positional argument after BIOS selection: %s\n",
                     w);
    }
}

namespace {

// One row of the help text. The parser does not read the table, so a new option needs both a row
// here and a branch in command_line_parse.
struct OptionLine {
    const char* option;
    const char* text;
};

// What each option does in this build.
constexpr OptionLine kUsage[] = {
    {"--bios FILE", "BIOS image to boot (also the first plain word); wins over the bundled one"},
    {"--game FILE", "title configuration (game.toml; default: the one beside the program)"},
    {"--disc FILE", "disc image: .cue, .chd, .iso, .bin or .img"},
    {"--memcard-dir DIR", "folder for memory cards and save states (created when missing)"},
    {"--renderer NAME", "software, opengl or vulkan (vulkan renders in software)"},
    {"--window-title TEXT", "title of the game window"},
    {"--headless", "no window, no sound device, no controllers"},
    {"--hidden-window", "the game window, hidden"},
    {"--headless-opengl", "hidden OpenGL validation (exits 1 without OpenGL)"},
    {"--launcher", "open the launcher first"},
    {"--no-launcher", "start the game without the launcher"},
    {"--launcher-disc-check", "check the disc against the title and exit 0 (accepted) or 1"},
    {"--game-mode", "game mode on: fullscreen, no launcher once a disc is set up"},
    {"--no-game-mode", "game mode off"},
    {"--debug-port N", "start the inspection server on 127.0.0.1:N (0: port 4370)"},
    {"--netplay", "netplay session (unavailable in this build: exits 1)"},
    {"--net-slot N", "netplay: local slot"},
    {"--net-input-player N", "netplay: input player"},
    {"--net-bind ADDR", "netplay: local address"},
    {"--net-peer ADDR", "netplay: peer address"},
    {"--net-delay N", "netplay: input delay in frames"},
    {"--net-session-id N", "netplay: session id"},
    {"--netplay-query WORD", "open the launcher's netplay page (not in this build)"},
    {"--setup-selfcheck", "print the code generator set-up report (JSON) and exit 0, or 2 when sources are missing"},
    {"-h, --help", "this list"},
    {"--version", "the build's version and identity"},
};

} // namespace

int command_line_info_request(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (is(argv[i], "--help") || is(argv[i], "-h"))
            return 1;
        if (is(argv[i], "--version"))
            return 2;
    }
    return 0;
}

void command_line_print_usage(FILE* out)
{
    std::fprintf(out, "usage: kelvanite [options] [BIOS]\n");
    // The column is 22 wide, which still fits the longest entry, the 21 characters of
    // "--launcher-disc-check".
    for (const OptionLine& l : kUsage)
        std::fprintf(out, "  %-22s %s\n", l.option, l.text);
}

// PSX_HEADLESS / PSX_HIDDEN_WINDOW: on when set, non-empty and not
// beginning with "0".
void command_line_apply_env(StartupOptions& o)
{
    // The switches only turn things on, so an unset one leaves what the command line chose. Unlike
    // "--hidden-window", the hidden-window switch does not touch no_launcher.
    if (psx_switch(PSX_SW_HEADLESS)) {
        g_headless = 1;
        o.no_launcher = true;
    }
    if (psx_switch(PSX_SW_HIDDEN_WINDOW))
        g_hidden_window = 1;
}

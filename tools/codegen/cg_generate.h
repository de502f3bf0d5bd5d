// The generate command: the game's translation made again from the
// player's own disc, the way the launcher's set-up runs it.
//   psx_codegen generate --project-root DIR --config GAME_TOML --disc IMAGE
//               [--bios FILE] [--gen-marker NAME] [--json-progress]
// reads the disc's boot executable by the console's rule (SYSTEM.CNF),
// checks it is the one the title configuration names, and translates it
// into the configuration's out_dir, replacing the files the build made.
// Exit codes: 0 done, 2 bad arguments, 3 the disc is not the title's (or
// cannot be read as one), 1 anything else. With --json-progress each step
// is one JSON line on standard output ({"event":"phase"|"log"|"error"|
// "result",...}), else plain lines.
#pragma once

int cg_generate_main(int argc, char** argv);

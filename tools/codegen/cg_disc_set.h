// The disc-set command: the discs the player chose for a multi-disc title
// written into its configuration, so the rebuilt program offers them.
//   psx_codegen update-disc-set --game-toml FILE DISC...
// replaces the "discs" array of the [game] table (or adds one right after
// the table's header); every other line stays as it was. The file is
// replaced whole, and only when the result reads back as the same discs.
// Exit codes: 0 written, 2 bad arguments, 1 anything else.
#pragma once
#include <optional>
#include <string>
#include <vector>

// The configuration text with its [game] discs array replaced; none when
// the text has no [game] table or a disc cannot be written as a string.
std::optional<std::string> cg_disc_set_rewrite(const std::string& text, const std::vector<std::string>& discs);

int cg_disc_set_main(int argc, char** argv);

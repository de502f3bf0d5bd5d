// Key names in the other profiles' binding files: SDL's scancode names,
// the few aliases players type by hand, and (for keys that may be mouse
// buttons) "Mouse1".."Mouse5" for codes 513..517.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace launcher {

// The scancode SDL knows by this name, else an alias ("enter", "esc",
// "lshift", ...); 0 for anything else.
int32_t key_from_name(const std::string& name);
// The same, and "Mouse1".."Mouse5" (any case) as 513..517.
int32_t key_or_mouse_from_name(const std::string& name);
// SDL's name of the scancode, or "None".
std::string key_name(int32_t code);
// The same, and 513..517 as "Mouse1".."Mouse5".
std::string key_or_mouse_name(int32_t code);

// Text helpers shared by the binding stores.
std::string trim(const std::string& s);  // spaces, tabs, CR, LF, VT, FF
std::string lower(std::string s);
// Split at LF (a CR before the LF is kept); each line's text ends at a NUL.
std::vector<std::string> lines_of(const std::string& text);
std::string join_lines(const std::vector<std::string>& lines);  // each followed by LF
// A file written "in text mode": on Windows every LF becomes CR LF.
std::string text_mode(const std::string& text);

}  // namespace launcher

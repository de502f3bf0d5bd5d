// The syntax of keybinds.ini, shared by the game's bindings and the
// launcher's store: the 24 console inputs, the default key map, key names
// (SDL scancode names, aliases, mouse buttons), the parser that turns the
// text into binding lines per player section, and the line writer.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <string_view>

constexpr int kKeybindPlayers = 5;
constexpr int kKeybindInputs = 24;
constexpr int32_t kKeybindMouseBase = 512; // mouse button n is code 512 + n
constexpr int32_t kKeybindCodeLimit = 518; // codes 0..517

struct KeybindInput {
    const char* key;
    const char* label;
    uint16_t bit; // active-low button bit; 0 for stick directions
    int32_t default_code;
};

// In the game's order: 16 buttons, then the left and right stick directions.
extern const KeybindInput kKeybindInputTable[kKeybindInputs];

enum KeybindInputIndex {
    kKbUp = 0, kKbDown, kKbLeft, kKbRight, kKbCross, kKbCircle, kKbSquare, kKbTriangle,
    kKbL1, kKbR1, kKbL2, kKbR2, kKbL3, kKbR3, kKbStart, kKbSelect,
    kKbLsUp, kKbLsDown, kKbLsLeft, kKbLsRight, kKbRsUp, kKbRsDown, kKbRsLeft, kKbRsRight,
};

// The two readers differ in the section numbers they accept and in the
// mouse names they know.
enum class KeybindDialect { game, launcher };

// The input whose key matches (case-insensitively); -1 for none.
int keybinds_input_index(std::string_view key);
// A key name as a binding code; 0 (unbound) for names nobody knows.
int32_t keybinds_code_from_name(std::string_view name, KeybindDialect dialect);
// The name a binding is written with: SDL's name, "Mouse1".."Mouse5", or
// "None" for unbound codes and codes SDL has no name for.
std::string keybinds_code_name(int32_t code);

struct KeybindLine {
    int player; // 1..5
    int input;  // index into kKeybindInputTable
    int32_t primary;
    int32_t alternate;
};
// Every binding line of a recognised input inside a valid player section,
// in file order.
void keybinds_parse(std::string_view text, KeybindDialect dialect,
                    const std::function<void(const KeybindLine&)>& on_line);

// Appends "[player<n>]", 24 binding lines and an empty line: line n binds
// input order[n] to primary[n] and alternate[n].
void keybinds_append_section(std::string& out, int player, const int32_t* primary, const int32_t* alternate,
                             const int* order);

// The whole file into `text`; false when it does not open.
bool keybinds_read_file(const std::string& path, std::string& text);

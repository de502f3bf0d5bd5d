// How host gamepad buttons, triggers and sticks drive the 24 console
// inputs (16 buttons, 8 stick directions): the default map, the map that
// input.ini's [mapping] section builds, one map per [mapping.<guid>]
// section, the source-list syntax of that file and the test whether a
// source is active on a gamepad. The global thresholds live here too.
// Emulation thread only.
#pragma once
#include <stdint.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/psx_sdl_gamepad.h"

enum {
    HOST_SOURCE_BUTTON = 1,   // gamepad button `index` pressed
    HOST_SOURCE_AXIS_POS = 2, // axis `index` beyond +threshold
    HOST_SOURCE_AXIS_NEG = 3, // axis `index` beyond -threshold
};

// SDL's axis numbers.
enum { HOST_AXIS_LEFTX = 0, HOST_AXIS_LEFTY, HOST_AXIS_RIGHTX, HOST_AXIS_RIGHTY, HOST_AXIS_LT, HOST_AXIS_RT };

struct HostPadSource {
    int32_t kind;
    int32_t index;
    bool operator==(const HostPadSource&) const = default;
};

struct PsxButtonMap {
    uint16_t psx_mask; // active-low console button bit; 0 for stick directions
    const char* key;   // the name in input.ini
    std::vector<HostPadSource> sources;
    uint16_t dpad_mask; // the d-pad bit a left-stick direction drives when sampled digitally
};

constexpr int kHostInputCount = 24;
using PsxButtonMapArray = std::array<PsxButtonMap, kHostInputCount>;

// Indices of the stick directions.
enum {
    HOST_INPUT_LS_UP = 16, HOST_INPUT_LS_DOWN, HOST_INPUT_LS_LEFT, HOST_INPUT_LS_RIGHT,
    HOST_INPUT_RS_UP, HOST_INPUT_RS_DOWN, HOST_INPUT_RS_LEFT, HOST_INPUT_RS_RIGHT,
};

extern int32_t controller_deadzone;      // 0..32767, for sticks and triggers
extern int32_t controller_anti_deadzone; // handed to the stick conversion
extern PsxButtonMapArray controller_map;
extern std::unordered_map<std::string, PsxButtonMapArray> controller_maps_by_guid;

// The default source list of entry i ("dpup", ..., "rightx+").
const char* host_input_default_sources(int index);

// A source list of input.ini ("a, lefttrigger, leftx-") as sources, in the
// order of its pieces. Names nobody knows add nothing; a button name that
// SDL3 knows and this SDL lacks is reported once and adds nothing.
std::vector<HostPadSource> parse_source_list(const std::string& text);
// Replaces the sources of controller_map's entry named `key`.
void apply_sources_to_map(const char* key, const std::string& text);
// Every entry of controller_map back to its default sources; no GUID maps.
void host_input_map_reset(void);
// The map of [mapping.<guid>] for this GUID text, else controller_map.
const PsxButtonMapArray& controller_map_for_guid(const char* guid);

// The threshold a port's own value stands for: itself when at least 1, else
// controller_deadzone.
int32_t host_input_threshold(int32_t deadzone);
bool host_source_active(PsxSdlGamepad* gamepad, const HostPadSource& source, int32_t threshold);

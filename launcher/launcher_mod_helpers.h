// Pieces the Mods pages, the quick-mods card, the footer and the netplay
// launch share: the feature list's entry and order, the option widgets
// (switch and choice, integer, text), the author line with its links, the
// failure text, the commit before play and the install completion. They
// reach the mod runtime only through the provider table. UI thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "deduzo_launcher_c.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

struct ModFeatureListItem {
    int32_t index; // the provider's feature index
    DeduzoLauncherCModFeature feature;
};

// Group, display name, package id, feature id; byte order, ascending.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b);

// The provider works per feature (the features page is its main view).
bool mod_provider_by_feature(const DeduzoLauncherCModProvider* provider);
// Mods can change which BIOS the game needs: the verdict is asked again
// when the host verifies BIOS images.
void mod_refresh_bios(LauncherModel* model);
// Whether the query occurs in the text, ASCII case ignored (an empty query
// always does).
bool mod_text_contains(const std::string& text, const char* query);

// The provider's error text into mod_status ("The mod operation failed."
// when it has none).
void mod_note_error(LauncherModel* model);
// Commits the selection for the effective medium before play; false keeps
// the launcher open with the reason in mod_status.
bool mod_commit_launch(LauncherModel* model);
// The install picker's completion (null path: cancelled, nothing happens).
void mod_install_picked(LauncherModel* model, const char* path);

// The integer option's rules: the value text read as a number (min when
// it is not one, 0 when empty), clamped, and snapped down onto the step
// grid that starts at min. None overflows.
int64_t mod_integer_parse(const char* text, int64_t min);
int64_t mod_integer_clamp(int64_t value, int64_t min, int64_t max);
int64_t mod_integer_snap(int64_t value, int64_t min, int64_t step);

// The author text cut into plain runs (link -1) and linked labels (link =
// index into the links), in order.
struct ModAuthorPiece {
    size_t begin, length;
    int link;
};
std::vector<ModAuthorPiece> mod_author_pieces(const char* author, const DeduzoLauncherCModAuthorLink* links,
                                              int link_count);
// Only web pages open from a mod's texts.
bool mod_link_url_allowed(const char* url);

// An option's control by kind (switch, choice, integer, text) over a
// 128-byte working value; true when the player changed it. Then its
// description as the control's tooltip.
bool draw_mod_option_control(const DeduzoLauncherCModOption& option, char value[128],
                             const std::vector<DeduzoLauncherCModChoice>& choices);
void mod_option_tooltip(const DeduzoLauncherCModOption& option);

void draw_mod_feature_option(LauncherModel* model, const DeduzoLauncherCModFeature& feature,
                             const DeduzoLauncherCModOption& option);
bool draw_mod_integer_option(const DeduzoLauncherCModOption& option, char out[128]);
bool draw_mod_text_option(const DeduzoLauncherCModOption& option, char out[128]);
void draw_linkified_mod_author(const char* author, const DeduzoLauncherCModAuthorLink* links, int link_count,
                               const LauncherTheme& theme);
// A link caption that shows its URL on hover and opens it when clicked
// (anything but http: and https: is refused and says so on hover).
void mod_url_link(const char* caption, const char* url, const LauncherTheme& theme);

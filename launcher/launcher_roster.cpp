// The disc roster and the sibling-disc guess.
#include "launcher/launcher_roster.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "launcher/launcher_media.h"
#include "launcher/launcher_values.h"
#include "launcher/media_sidecars.h"

namespace {

// Keeps a model's disc slots, its selection and its media path in step. A slot's path is the
// chosen one or else the roster's default, and readiness is tested by opening that path on each
// call. Selecting a disc, or changing the selected slot's path, passes the path to
// launcher_model_set_rom; lm_roster_follow_media goes the other way, from loaded media back to a
// slot. The sibling guess rewrites the disc number in one path that opens and keeps only results
// that open too.
bool in_range(const LauncherModel* m, int i) { return m && m->disc_roster && i >= 0 && i < m->disc_count; }

// Folds A-Z only, whatever the locale, so the bytes of non-ASCII names pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Every "<word><sep><from>" not followed by a digit becomes the source's
// own word and separator and `to`; false when nothing matched or the path
// would grow past 511 characters.
bool rewrite(const std::string& src, const char* word, const char* sep, int from, int to, std::string* out)
{
    char needle[24];
    snprintf(needle, sizeof needle, "%s%s%d", word, sep, from);
    const size_t wlen = strlen(word), nlen = strlen(needle);
    const std::string number = std::to_string(to);
    std::string r;
    bool any = false;
    for (size_t i = 0; i < src.size();) {
        bool hit = i + nlen <= src.size();
        // Only the word part ignores case. The needle itself is not folded, so callers must pass
        // the word in lower case.
        for (size_t k = 0; hit && k < nlen; ++k)
            hit = k < wlen ? lower(src[i + k]) == needle[k] : src[i + k] == needle[k];
        // With from = 1, "disc 1" matches in "Disc 1.cue" but not in "Disc 12.cue".
        if (hit && i + nlen < src.size() && digit(src[i + nlen])) hit = false;
        if (hit) {
            // Copying from the source keeps its capitals: "Game (Disc 1).cue" becomes "Game (Disc
            // 2).cue". Folder names in the path are rewritten as well.
            r.append(src, i, wlen + strlen(sep));
            r += number;
            i += nlen;
            any = true;
        } else {
            r += src[i++];
        }
    }
    if (!any || r.size() > 511) return false;
    *out = r;
    return true;
}

} // namespace

int lm_path_stem(const char* path, char out[128])
{
    const char* name = lm_file_name_part(path ? path : "");
    const char* dot = strrchr(name, '.');
    // A leading dot doesn't start an extension, so ".cue" keeps its whole name, while
    // "Game.v1.CUE" gives "game.v1".
    size_t n = dot && dot != name ? size_t(dot - name) : strlen(name);
    if (n > 127) n = 127;
    for (size_t i = 0; i < n; ++i) out[i] = lower(name[i]);
    out[n] = 0;
    return int(n);
}

int launcher_model_disc_count(const LauncherModel* m) { return m ? m->disc_count : 0; }

// Returns -1 without discs, else the stored selection clamped to the roster without changing it:
// with 2 discs, 5 reads as 1 and -3 as 0.
int launcher_model_disc_selected(const LauncherModel* m)
{
    if (!m || m->disc_count <= 0) return -1;
    const int s = m->disc_selected;
    return s < 0 ? 0 : (s >= m->disc_count ? m->disc_count - 1 : s);
}

int launcher_model_disc_number(const LauncherModel* m, int i)
{
    if (!in_range(m, i)) return 0;
    const int n = m->disc_roster[i].number;
    // A roster number below 1 counts as not given, so the slot's position is used: slot 0 becomes
    // disc 1.
    return n < 1 ? i + 1 : n;
}

const char* launcher_model_disc_label(LauncherModel* m, int i)
{
    if (!in_range(m, i)) return "";
    const char* label = m->disc_roster[i].label;
    if (label && *label) return label;
    // The made-up label is written to a buffer of the model for this slot, so the returned pointer
    // stays valid as long as the model does.
    snprintf(m->disc_label_text[i], sizeof m->disc_label_text[i], "Disc %d", launcher_model_disc_number(m, i));
    return m->disc_label_text[i];
}

const char* launcher_model_disc_path(const LauncherModel* m, int i)
{
    if (!in_range(m, i)) return "";
    if (m->disc_paths[i][0]) return m->disc_paths[i];
    return m->disc_roster[i].path ? m->disc_roster[i].path : "";
}

// Uses the roster's default path even when another path was chosen for the slot.
const char* launcher_model_disc_suggested_name(const LauncherModel* m, int i)
{
    if (!in_range(m, i) || !m->disc_roster[i].path) return "";
    return lm_file_name_part(m->disc_roster[i].path);
}

int launcher_model_disc_ready(const LauncherModel* m, int i)
{
    return in_range(m, i) && lm_path_opens(launcher_model_disc_path(m, i));
}

int launcher_model_discs_ready_count(const LauncherModel* m)
{
    int n = 0;
    for (int i = 0; m && i < m->disc_count; ++i) n += launcher_model_disc_ready(m, i);
    return n;
}

void launcher_model_select_disc(LauncherModel* m, int i)
{
    if (!in_range(m, i) || i == m->disc_selected) return;
    m->disc_selected = i;
    // The path may point into m->disc_paths, so a copy is passed on while launcher_model_set_rom
    // works on the same model.
    const std::string path = launcher_model_disc_path(m, i);
    launcher_model_set_rom(m, path.c_str());
}

void launcher_model_set_disc_path(LauncherModel* m, int i, const char* path)
{
    if (!in_range(m, i)) return;
    launcher_values::put(m->disc_paths[i], path);
    if (i != m->disc_selected) return;
    // Read back through the lookup, so a slot whose chosen path is now empty loads its default
    // path.
    const std::string load = launcher_model_disc_path(m, i);
    launcher_model_set_rom(m, load.c_str());
}

int launcher_model_autofill_sibling_discs(LauncherModel* m)
{
    if (!m || !m->disc_roster || m->disc_count < 2) return 0;
    int source = -1;
    for (int i = 0; i < m->disc_count && source < 0; ++i)
        if (launcher_model_disc_ready(m, i)) source = i;
    if (source < 0) return 0;
    const std::string from = launcher_model_disc_path(m, source);
    const int from_number = launcher_model_disc_number(m, source);
    static const char* const kWords[] = {"disc", "cd"};
    static const char* const kSeps[] = {" ", ""};
    int filled = 0;
    for (int t = 0; t < m->disc_count; ++t) {
        if (t == source || launcher_model_disc_ready(m, t)) continue;
        const int to = launcher_model_disc_number(m, t);
        // Equal numbers would rewrite the source path to itself and give this slot the same file.
        if (to == from_number) continue;
        for (const char* word : kWords) {
            bool done = false;
            // Spellings are tried in the order "disc 1", "disc1", "cd 1", "cd1", and the first
            // result that opens wins.
            for (const char* sep : kSeps) {
                std::string guess;
                if (!rewrite(from, word, sep, from_number, to, &guess) || !lm_path_opens(guess.c_str())) continue;
                // When t is the selected slot, this also loads the guessed disc.
                launcher_model_set_disc_path(m, t, guess.c_str());
                ++filled;
                done = true;
                break;
            }
            if (done) break;
        }
    }
    return filled;
}

void lm_roster_follow_media(LauncherModel* m)
{
    if (!m->disc_roster || m->disc_count <= 0) {
        m->disc_selected = -1;
        return;
    }
    // Brings the selection into range before it is used as an index below.
    if (m->disc_selected < 0 || m->disc_selected >= m->disc_count) m->disc_selected = 0;
    if (m->media_loaded && m->media_path[0]) {
        char stem[128], other[128];
        lm_path_stem(m->media_path, stem);
        int match = -1;
        for (int i = 0; i < m->disc_count && match < 0; ++i) {
            const char* p = launcher_model_disc_path(m, i);
            // Comparing stems lets "game.cue" and "game.bin" count as the same disc, even in
            // different folders. The length test keeps a slot without a path from matching on an
            // empty stem.
            if (strcmp(p, m->media_path) == 0 || (lm_path_stem(p, other) > 0 && strcmp(other, stem) == 0)) match = i;
        }
        if (match >= 0)
            m->disc_selected = match;
        else
            launcher_values::put(m->disc_paths[m->disc_selected], m->media_path);
    }
    m->current_disc_number = launcher_model_disc_number(m, m->disc_selected);
}

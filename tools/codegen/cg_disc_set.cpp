// The disc-set command (cg_disc_set.h).
#include "cg_disc_set.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <toml.hpp>

#include "platform/psx_files.h"

namespace {

std::string trimmed_front(const std::string& line)
{
    const size_t at = line.find_first_not_of(" \t");
    return at == std::string::npos ? std::string() : line.substr(at);
}

// "discs", blanks, "=": the array's first line.
bool starts_discs(const std::string& line)
{
    const std::string t = trimmed_front(line);
    if (t.compare(0, 5, "discs") != 0)
        return false;
    const size_t at = t.find_first_not_of(" \t", 5);
    return at != std::string::npos && t[at] == '=';
}

// Where a line's array closes: a "]" outside strings and comments.
bool closes_array(const std::string& line, bool* in_string)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (*in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                *in_string = false;
        } else if (c == '"') {
            *in_string = true;
        } else if (c == '#') {
            return false;
        } else if (c == ']') {
            return true;
        }
    }
    return false;
}

bool quoted(const std::string& s, std::string* out)
{
    *out = "\"";
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == '"' || c == '\\')
            *out += '\\';
        *out += char(c);
    }
    *out += '"';
    return true;
}

int disc_set_usage()
{
    std::fprintf(stderr, "usage: psx_codegen update-disc-set --game-toml FILE DISC DISC...\n");
    return 2;
}

} // namespace

std::optional<std::string> cg_disc_set_rewrite(const std::string& text, const std::vector<std::string>& discs)
{
    std::string array = "discs = [";
    for (size_t i = 0; i < discs.size(); ++i) {
        std::string q;
        if (discs[i].empty() || !quoted(discs[i], &q))
            return std::nullopt;
        array += (i ? ", " : "") + q;
    }
    array += "]";

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::vector<std::string> out;
    bool in_game = false, seen_game = false, placed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trimmed_front(lines[i]);
        if (!t.empty() && t[0] == '[') {
            // a table (or an array of tables) starts: [game] ends here
            if (in_game && !placed) {
                out.push_back(array);
                placed = true;
            }
            in_game = t.compare(0, 6, "[game]") == 0;
            seen_game = seen_game || in_game;
            out.push_back(lines[i]);
            continue;
        }
        if (in_game && starts_discs(lines[i])) {
            if (placed)
                return std::nullopt; // two arrays: not a file we understand
            bool in_string = false;
            size_t j = i;
            const std::string from_eq = lines[i].substr(lines[i].find('=') + 1);
            bool closed = closes_array(from_eq, &in_string);
            while (!closed && ++j < lines.size())
                closed = closes_array(lines[j], &in_string);
            if (!closed)
                return std::nullopt;
            out.push_back(array);
            placed = true;
            i = j;
            continue;
        }
        out.push_back(lines[i]);
    }
    if (!seen_game)
        return std::nullopt;
    if (in_game && !placed)
        out.push_back(array);
    std::string result;
    for (const std::string& l : out)
        result += l + "\n";
    // what a reader of the file will see: the discs as given, nothing else lost
    try {
        std::istringstream back(result);
        const toml::value v = toml::parse(back, "game.toml");
        const auto got = toml::find<std::vector<std::string>>(v, "game", "discs");
        if (got != discs)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return result;
}

int cg_disc_set_main(int argc, char** argv)
{
    std::string toml_path;
    std::vector<std::string> discs;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--game-toml" && i + 1 < argc)
            toml_path = argv[++i];
        else if (a.rfind("--", 0) == 0)
            return disc_set_usage();
        else
            discs.push_back(a);
    }
    if (toml_path.empty() || discs.size() < 2)
        return disc_set_usage();
    const std::filesystem::path path = std::filesystem::u8path(toml_path);
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "psx_codegen: cannot read %s\n", toml_path.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    f.close();
    const std::optional<std::string> next = cg_disc_set_rewrite(text, discs);
    if (!next) {
        std::fprintf(stderr, "psx_codegen: %s has no [game] table the disc set can be written into\n",
                     toml_path.c_str());
        return 1;
    }
    if (!psx::atomic_write_file(path, next->data(), next->size())) {
        std::fprintf(stderr, "psx_codegen: cannot write %s\n", toml_path.c_str());
        return 1;
    }
    std::printf("disc set: %zu discs recorded in %s\n", discs.size(), toml_path.c_str());
    return 0;
}

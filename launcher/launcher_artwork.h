// The launcher's file-system lookups for its pictures: cover images of one
// game below an artwork folder (best first), launcher asset names resolved
// beside the program, and folders turned into "file:" URLs for the
// desktop's file manager. No state.
#pragma once
#include <string>
#include <vector>

namespace launcher_artwork {

// A cover key is one plain folder name: 1..64 bytes of A-Z a-z 0-9 - . _,
// not starting with '.'.
bool key_valid(const std::string& key);
// 0 "front", 1 "back", 2 "disc", 3 other, from the lower-cased file name.
int rank(const std::string& path);
// The images (.png .jpg .jpeg .tga, regular files, no links, at most
// 32 MiB) in folder/key, by rank then by path bytes; empty on any error.
std::vector<std::string> scan(const std::string& folder, const std::string& key);

} // namespace launcher_artwork

// name with '/' separators below base (the program's folder); an absolute
// name ("/x", "C:/x") as it stands. Pure; asset() supplies the base.
std::string launcher_asset_join(const std::string& base, const char* name);
// A launcher asset ("assets/img/verdict_ok.tga") beside the executable;
// the empty name is the executable's folder itself.
std::string asset(const char* name);

// The "file:" URL of a path, every byte outside A-Z a-z 0-9 - . _ ~ /
// (and a drive letter's ':') as %XX.
std::string launcher_directory_path_url(const std::string& path);
// true and url when folder is an existing directory; else false and error.
bool launcher_directory_url(const char* folder, std::string& url, std::string& error);

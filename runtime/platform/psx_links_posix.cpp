// POSIX folder links: symbolic links to absolute paths.
#include "platform/psx_links.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes and recognises symbolic links; realpath supplies an absolute target, because a relative
// one would be resolved from the link's own folder.
int psx_dir_link_create(const char* link, const char* target)
{
    if (!link || !target || !*link || !*target)
        return 0;
    char abs[PATH_MAX];
    struct stat st;
    if (!realpath(target, abs) || stat(abs, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    return symlink(abs, link) == 0 ? 1 : 0;
}

int psx_path_is_link(const char* path)
{
    struct stat st;
    // lstat reports on the link itself, where stat would follow it.
    return path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode) ? 1 : 0;
}

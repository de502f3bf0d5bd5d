/* The "tty" device: writes go out through the kernel's putchar; reads
   answer an end of line, since no keyboard is attached. */
#include "lib.h"

static int tty_open(Fcb* f, const char* path, u32 mode) { return 0; }
static int tty_close(Fcb* f) { return 0; }
static int tty_ioctl(Fcb* f, u32 cmd, u32 arg) { return 0; }

static int tty_read(Fcb* f, void* dst, u32 len)
{
    if (!len)
        return 0;
    *(u8*)dst = '\n';
    return 1;
}

static int tty_write(Fcb* f, const void* src, u32 len)
{
    const u8* s = src;
    for (u32 i = 0; i < len; i++)
        rom_putchar(s[i]);
    return (int)len;
}

const Dcb fs_tty_dcb = {
    .name = "tty",
    .flags = DEV_CHAR,
    .sector_size = 1,
    .desc = "CONSOLE",
    .open = tty_open,
    .close = tty_close,
    .ioctl = tty_ioctl,
    .read = tty_read,
    .write = tty_write,
};

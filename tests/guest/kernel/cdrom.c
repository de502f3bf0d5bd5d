/* The file layer and the "cdrom" device and CD helpers on the program's
   own disc:
   LINES.TXT (700 lines "line NNNN\n", 7000 bytes: three whole sectors and
   a part) and DIR\INNER.TXT ("inner file\n"). Reads whole and in pieces,
   across sector edges, into RAM, the scratchpad and odd addresses; seeks;
   listings; the current directory; the errors; CdGetLbn, CdReadSector and
   CdGetStatus; the TTY as files 0 and 1, and a device of the program's
   own in the device table. */
#include "klib.h"

#define LINES_SIZE 7000u
#define E_NOENT 2
#define E_BADF 9
#define E_NODEV 19
#define E_INVAL 22

static u8 buf[8192 + 8] __attribute__((aligned(4)));

static u8 line_byte(u32 off)
{
    const u32 n = off / 10, col = off % 10;
    static const char head[] = "line ";
    if (col < 5)
        return (u8)head[col];
    if (col == 9)
        return '\n';
    static const u32 div[] = {1000, 100, 10, 1};
    return (u8)('0' + n / div[col - 5] % 10);
}

/* the first offset in [0, n) where p differs from LINES.TXT at off, or n */
static u32 lines_diff(const u8* p, u32 off, u32 n)
{
    u32 i = 0;
    while (i < n && p[i] == line_byte(off + i))
        i++;
    return i;
}

static void reads(void)
{
    const int fd = bios_open("cdrom:\\LINES.TXT;1", 1);
    kt_expect("first free file number", (u32)fd, 2); /* 0 and 1 are the TTY */
    kt_expect("device flag", (u32)bios_get_device_flag(fd), 0x14);
    bios_memset(buf, 0xEE, sizeof buf);
    kt_expect("whole read clipped to the file", (u32)bios_read(fd, buf, sizeof buf - 8), LINES_SIZE);
    kt_expect("whole file", lines_diff(buf, 0, LINES_SIZE), LINES_SIZE);
    kt_expect("nothing past the file", buf[LINES_SIZE], 0xEE);
    kt_expect("read at the end", (u32)bios_read(fd, buf, 100), 0);

    /* pieces: offset, length, where */
    static const struct {
        u32 off, len, at;
    } pieces[] = {
        {2047, 3, 0},      /* across the first sector edge */
        {2048, 2048, 0},   /* one whole sector, aligned */
        {2048, 2048, 1},   /* the same to an odd address */
        {10, 4096, 0},     /* three sectors touched */
        {6990, 10, 0},     /* the last line */
        {0, 1, 3},
    };
    for (u32 i = 0; i < sizeof pieces / sizeof pieces[0]; i++) {
        kt_expect("lseek", (u32)bios_lseek(fd, (int)pieces[i].off, 0), pieces[i].off);
        u8* dst = buf + pieces[i].at;
        kt_expect("piece length", (u32)bios_read(fd, dst, pieces[i].len), pieces[i].len);
        kt_expect("piece", lines_diff(dst, pieces[i].off, pieces[i].len), pieces[i].len);
    }
    /* the file position moves on with each read, seeks count from it */
    bios_lseek(fd, 100, 0);
    bios_read(fd, buf, 10);
    kt_expect("seek from the position", (u32)bios_lseek(fd, 5, 1), 115);
    kt_expect("getc", (u32)bios_getc(fd), line_byte(115));
    kt_expect("seek from the end", (u32)bios_lseek(fd, -10, 2), LINES_SIZE - 10);
    kt_expect("read clipped at the end", (u32)bios_read(fd, buf, 50), 10);
    kt_expect("before the start", (u32)bios_lseek(fd, -1, 0), (u32)-1);
    kt_expect("before the start's error", (u32)bios_last_file_error(fd), E_INVAL);

    /* into the scratchpad, which DMA cannot reach */
    u8* pad = (u8*)0x1F800100u;
    bios_lseek(fd, 2000, 0);
    kt_expect("scratchpad read", (u32)bios_read(fd, pad, 512), 512);
    kt_expect("scratchpad bytes", lines_diff(pad, 2000, 512), 512);

    kt_expect("write refused", (u32)bios_write(fd, buf, 10), (u32)-1);
    kt_expect("close answers the file number", (u32)bios_close(fd), (u32)fd);
    kt_expect("read after close", (u32)bios_read(fd, buf, 1), (u32)-1);
    kt_expect("closed file's error", (u32)bios_last_error(), E_BADF);
    kt_expect("close twice", (u32)bios_close(fd), (u32)-1);
}

static void opens(void)
{
    /* names: with or without the version, any case, '/' too */
    static const char* const same[] = {"cdrom:\\LINES.TXT", "cdrom:lines.txt;1", "cdrom:/LINES.TXT",
                                       "CDROM:\\LINES.TXT;1", "cdrom0:\\LINES.TXT"};
    for (u32 i = 0; i < sizeof same / sizeof same[0]; i++) {
        const int fd = bios_open(same[i], 1);
        kt_expect_true(same[i], fd >= 0);
        kt_expect("same file", (u32)bios_read(fd, buf, 5), 5);
        kt_expect("same bytes", lines_diff(buf, 0, 5), 5);
        bios_close(fd);
    }
    static const struct {
        const char* path;
        u32 mode, error;
    } bad[] = {
        {"cdrom:\\NOFILE.TXT;1", 1, E_NOENT}, {"cdrom:\\DIR\\NOPE", 1, E_NOENT},
        {"cdrom:\\NODIR\\INNER.TXT", 1, E_NOENT}, {"cdrom:\\DIR", 1, E_INVAL},
        {"cdrom:\\LINES.TXT;1", 2, E_INVAL},  {"nodev:\\LINES.TXT", 1, E_NODEV},
        {"no device at all", 1, E_NODEV},
    };
    for (u32 i = 0; i < sizeof bad / sizeof bad[0]; i++) {
        kt_expect(bad[i].path, (u32)bios_open(bad[i].path, bad[i].mode), (u32)-1);
        kt_expect("its error", (u32)bios_last_error(), bad[i].error);
    }
    /* every file number at once: the sixteenth open fails */
    int fds[16], n = 0;
    for (; n < 16; n++)
        if ((fds[n] = bios_open("cdrom:\\DIR\\INNER.TXT;1", 1)) < 0)
            break;
    kt_expect("files open at once", (u32)n, 14);
    kt_expect("too many files", (u32)bios_last_error(), 24);
    while (n--)
        bios_close(fds[n]);
}

static void listings(void)
{
    DirEntry d;
    static const char* const root[] = {"DIR", "LINES.TXT;1", "MAIN.EXE;1", "SYSTEM.CNF;1"};
    DirEntry* e = bios_firstfile("cdrom:\\*", &d);
    u32 n = 0, lines_lba = 0;
    for (; e && n < 8; e = bios_nextfile(&d), n++) {
        kt_expect("entry is the buffer", (u32)e, (u32)&d);
        if (n < 4)
            kt_expect_str("root entry", d.name, root[n]);
        if (kt_streq(d.name, "LINES.TXT;1")) {
            kt_expect("listed size", d.size, LINES_SIZE);
            lines_lba = d.head;
        }
    }
    kt_expect("root entries", n, 4);
    kt_expect("lbn", (u32)bios_cd_get_lbn("\\LINES.TXT;1"), lines_lba);
    kt_expect("lbn missing", (u32)bios_cd_get_lbn("\\NONE.TXT;1"), (u32)-1);

    e = bios_firstfile("cdrom:\\*.TXT", &d);
    kt_expect_str("pattern", e ? d.name : 0, "LINES.TXT;1");
    kt_expect("pattern ends", (u32)bios_nextfile(&d), 0);
    e = bios_firstfile("cdrom:\\?AIN.EXE", &d);
    kt_expect_str("one-letter wildcard", e ? d.name : 0, "MAIN.EXE;1");
    e = bios_firstfile("cdrom:\\DIR\\", &d);
    kt_expect_str("folder listing", e ? d.name : 0, "INNER.TXT;1");
    kt_expect("folder entry size", e ? d.size : 0, 11);
    kt_expect("nothing matches", (u32)bios_firstfile("cdrom:\\*.BIN", &d), 0);
    kt_expect("no folder", (u32)bios_firstfile("cdrom:\\NODIR\\*", &d), 0);

    /* whole sectors straight from the drive */
    bios_memset(buf, 0, 4096);
    kt_expect("read sector", (u32)bios_cd_read_sector(2, lines_lba, buf), 2);
    kt_expect("sector bytes", lines_diff(buf, 0, 4096), 4096);
    const int stat = bios_cd_get_status();
    kt_expect_true("status answered", stat >= 0);
    kt_expect("motor on", (u32)stat & 0x02, 0x02);
}

static void folders(void)
{
    kt_expect("chdir", (u32)bios_chdir("cdrom:\\DIR"), 1);
    int fd = bios_open("cdrom:INNER.TXT;1", 1);
    kt_expect_true("relative open", fd >= 0);
    bios_memset(buf, 0, 16);
    kt_expect("relative read", (u32)bios_read(fd, buf, 64), 11);
    kt_expect_str("inner text", (const char*)buf, "inner file\n");
    bios_close(fd);
    fd = bios_open("cdrom:\\LINES.TXT;1", 1); /* a leading separator starts at the root */
    kt_expect_true("absolute open", fd >= 0);
    bios_close(fd);
    kt_expect("chdir to a file", (u32)bios_chdir("cdrom:\\LINES.TXT"), 0);
    kt_expect("chdir to nothing", (u32)bios_chdir("cdrom:\\NODIR"), 0);
    kt_expect("still in DIR", (u32)(fd = bios_open("cdrom:INNER.TXT", 1)) < 16, 1);
    bios_close(fd);
    /* the drive set up again: the current directory is the root */
    bios_96_init();
    fd = bios_open("cdrom:LINES.TXT", 1);
    kt_expect_true("root after _96_init", fd >= 0);
    kt_expect("read after _96_init", (u32)bios_read(fd, buf, 2048), 2048);
    kt_expect("bytes after _96_init", lines_diff(buf, 0, 2048), 2048);
    bios_close(fd);
}

static u32 ram_opens, ram_unit;

static int ram_open(u32* fcb, const char* path, u32 mode)
{
    ram_opens++;
    ram_unit = fcb[1];
    return path[0] == 'x' ? 0 : E_NOENT;
}

static int ram_read(u32* fcb, u8* dst, u32 len)
{
    for (u32 i = 0; i < len; i++)
        dst[i] = (u8)('a' + fcb[4] + i);
    fcb[4] += len; /* the position */
    return (int)len;
}

static int ram_close(u32* fcb) { return 0; }

static void devices(void)
{
    /* the TTY: file 1 writes, file 0 reads an end of line */
    kt_expect("tty write", (u32)bios_write(1, "the tty as file 1\n", 18), 18);
    kt_expect("tty putc", (u32)bios_putc('\n', 1), '\n');
    kt_expect("tty getc", (u32)bios_getc(0), '\n');
    kt_expect("tty flag", (u32)bios_get_device_flag(1), 1);

    /* a device of the program's own: its functions run for the file calls */
    static const DeviceBlock ram = {"ram", 1, 1, "RAM", {0, ram_open, 0, ram_close, 0, ram_read}};
    kt_expect("add device", (u32)bios_add_device(&ram), 1);
    const int fd = bios_open("ram7:x", 1);
    kt_expect_true("open on it", fd >= 0);
    kt_expect("its open ran", ram_opens, 1);
    kt_expect("its unit", ram_unit, 7);
    bios_memset(buf, 0, 8);
    kt_expect("its read", (u32)bios_read(fd, buf, 3), 3);
    kt_expect("its read again", (u32)bios_read(fd, buf + 3, 2), 2);
    kt_expect_str("its bytes", (const char*)buf, "abcde");
    kt_expect("its flag", (u32)bios_get_device_flag(fd), 1);
    kt_expect("its close", (u32)bios_close(fd), (u32)fd);
    kt_expect("its refusal", (u32)bios_open("ram:y", 1), (u32)-1);
    kt_expect("its error", (u32)bios_last_error(), E_NOENT);
    const int fd2 = bios_open("ram:x", 1);
    kt_expect("no write of its own", (u32)bios_write(fd2, buf, 1), (u32)-1);
    bios_close(fd2);
    kt_expect("remove device", (u32)bios_remove_device("ram"), 1);
    kt_expect("gone", (u32)bios_open("ram:x", 1), (u32)-1);
    kt_expect("gone's error", (u32)bios_last_error(), E_NODEV);
    kt_expect("remove twice", (u32)bios_remove_device("ram"), 0);
}

int main(void)
{
    kt_begin("cdrom");
    devices();
    reads();
    opens();
    listings();
    folders();
    return kt_done();
}

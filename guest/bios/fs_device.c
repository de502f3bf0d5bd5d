/* The file-device layer: the device table (AddDevice, RemoveDevice), the
   file numbers and their control blocks (open, read, write, close, lseek,
   ioctl, getc, putc, the device flag), and the calls by name that a device
   serves on its own (firstfile/nextfile, erase, undelete, rename, format,
   chdir, testdevice). A path is "name[unit]:rest"; the unit is the number
   the device name ends with, read in hex (bu10: is unit 0x10). Failures
   answer -1 (or 0 for the calls that answer 1 on success) and leave the
   error code for GetLastError and GetLastFileError. */
#include "lib.h"

static void fail(Fcb* f, u32 code)
{
    LIB->last_error = code;
    if (f)
        f->error = code;
}

const Dcb* fs_device(const char* path, const char** rest, u32* unit)
{
    if (!path)
        return 0;
    while (*path == ' ')
        path++;
    int colon = 0;
    while (path[colon] && path[colon] != ':')
        colon++;
    if (path[colon] != ':' || colon == 0 || colon > 15)
        return 0;
    int name_len = colon;
    while (name_len > 0 && path[name_len - 1] >= '0' && path[name_len - 1] <= '9')
        name_len--;
    u32 u = 0;
    for (int i = name_len; i < colon; i++)
        u = u * 16 + (u32)lib_todigit(path[i]);
    for (int i = 0; i < LIB_DEVICES; i++) {
        const Dcb* d = &LIB->dev[i];
        if (!d->name)
            continue;
        int k = 0;
        while (k < name_len && d->name[k] && lib_tolower(path[k]) == d->name[k])
            k++;
        if (k == name_len && !d->name[k]) {
            *rest = path + colon + 1;
            *unit = u;
            return d;
        }
    }
    return 0;
}

int fs_add_device(const Dcb* d)
{
    if (!d || !d->name)
        return 0;
    for (int i = 0; i < LIB_DEVICES; i++) {
        Dcb* slot = &LIB->dev[i];
        if (!slot->name) {
            lib_memcpy(slot, d, sizeof *slot);
            if (slot->init)
                slot->init();
            return 1;
        }
    }
    return 0;
}

int fs_remove_device(const char* name)
{
    for (int i = 0; i < LIB_DEVICES; i++) {
        Dcb* d = &LIB->dev[i];
        if (d->name && lib_strcmp(d->name, name) == 0) {
            if (d->remove)
                d->remove();
            lib_memset(d, 0, sizeof *d);
            return 1;
        }
    }
    return 0;
}

/* B0h 49h: one line per device. */
void fs_print_devices(void)
{
    for (int i = 0; i < LIB_DEVICES; i++) {
        const Dcb* d = &LIB->dev[i];
        if (d->name)
            lib_printf("\t%s:\t%s\n", d->name, d->desc ? d->desc : "");
    }
}

/* the control block of an open file, or null with EBADF */
static Fcb* file(int fd)
{
    if ((u32)fd < LIB_FILES && LIB->fcb[fd].mode)
        return &LIB->fcb[fd];
    fail(0, E_BADF);
    return 0;
}

static int open_on(const Dcb* d, const char* rest, u32 unit, u32 mode)
{
    for (int fd = 0; fd < LIB_FILES; fd++) {
        Fcb* f = &LIB->fcb[fd];
        if (f->mode)
            continue;
        lib_memset(f, 0, sizeof *f);
        f->unit = unit;
        f->dcb = d;
        f->dflags = d->flags;
        f->fd = (u32)fd;
        const int e = d->open ? d->open(f, rest, mode) : E_INVAL;
        if (e) {
            f->dcb = 0;
            fail(0, (u32)e);
            return -1;
        }
        f->mode = mode ? mode : O_READ;
        return fd;
    }
    fail(0, E_MFILE);
    return -1;
}

int lib_open(const char* path, u32 mode)
{
    const char* rest;
    u32 unit;
    const Dcb* d = fs_device(path, &rest, &unit);
    if (!d) {
        fail(0, E_NODEV);
        return -1;
    }
    return open_on(d, rest, unit, mode);
}

/* read or write through the file's device */
static int transfer(int fd, void* buf, u32 len, int write)
{
    Fcb* f = file(fd);
    if (!f)
        return -1;
    if (!(write ? (void*)f->dcb->write : (void*)f->dcb->read)) {
        fail(f, E_INVAL);
        return -1;
    }
    f->buf = (u32)buf;
    f->len = len;
    const int n = write ? f->dcb->write(f, buf, len) : f->dcb->read(f, buf, len);
    if (n < 0)
        fail(f, f->error ? f->error : E_IO);
    return n;
}

int lib_read(int fd, void* dst, u32 len) { return transfer(fd, dst, len, 0); }
int lib_write(int fd, const void* src, u32 len) { return transfer(fd, (void*)src, len, 1); }

int lib_close(int fd)
{
    Fcb* f = file(fd);
    if (!f)
        return -1;
    const int e = f->dcb->close ? f->dcb->close(f) : 0;
    f->mode = 0;
    if (e) {
        fail(f, (u32)e);
        return -1;
    }
    return fd;
}

/* whence 0: from the start, 1: from the position, 2: from the end */
int lib_lseek(int fd, int off, int whence)
{
    Fcb* f = file(fd);
    if (!f)
        return -1;
    const int base = whence == 0 ? 0 : whence == 1 ? (int)f->pos : whence == 2 ? (int)f->size : -1;
    if (base < 0 || base + off < 0) {
        fail(f, E_INVAL);
        return -1;
    }
    f->pos = (u32)(base + off);
    return (int)f->pos;
}

int lib_ioctl(int fd, u32 cmd, u32 arg)
{
    Fcb* f = file(fd);
    if (!f)
        return -1;
    const int e = f->dcb->ioctl ? f->dcb->ioctl(f, cmd, arg) : E_INVAL;
    if (e) {
        fail(f, (u32)e);
        return -1;
    }
    return 1;
}

int lib_get_device_flag(int fd)
{
    Fcb* f = file(fd);
    return f ? (int)f->dflags : -1;
}

int lib_getc(int fd)
{
    u8 c;
    return lib_read(fd, &c, 1) == 1 ? c : -1;
}

int lib_putc(int c, int fd)
{
    const u8 b = (u8)c;
    return lib_write(fd, &b, 1) == 1 ? (int)b : -1;
}

int lib_last_error(void) { return (int)LIB->last_error; }

int lib_last_file_error(int fd)
{
    Fcb* f = file(fd);
    return f ? (int)f->error : -1;
}

/* A scratch control block for the calls by name. */
static const Dcb* by_name(Fcb* f, const char* path, const char** rest)
{
    u32 unit;
    const Dcb* d = fs_device(path, rest, &unit);
    lib_memset(f, 0, sizeof *f);
    if (!d) {
        fail(0, E_NODEV);
        return 0;
    }
    f->unit = unit;
    f->dcb = d;
    f->dflags = d->flags;
    return d;
}

/* a device's answer to a call by name: 1 when it succeeded */
static int done(int e)
{
    if (e) {
        fail(0, (u32)e);
        return 0;
    }
    return 1;
}

DirEntry* lib_firstfile(const char* pattern, DirEntry* d)
{
    const char* rest;
    Fcb* f = &LIB->search;
    const Dcb* dev = by_name(f, pattern, &rest);
    if (!dev || !d)
        return 0;
    if (!dev->firstfile) {
        fail(0, E_INVAL);
        return 0;
    }
    return dev->firstfile(f, rest, d);
}

DirEntry* lib_nextfile(DirEntry* d)
{
    Fcb* f = &LIB->search;
    if (!f->dcb || !f->dcb->nextfile || !d)
        return 0;
    return f->dcb->nextfile(f, d);
}

enum { BY_ERASE, BY_UNDELETE, BY_FORMAT, BY_CHDIR, BY_TEST };

/* A call by name the device serves on its own; 1 when it succeeded. */
static int by_name_call(const char* path, int op)
{
    Fcb f;
    const char* rest;
    const Dcb* d = by_name(&f, path, &rest);
    if (!d)
        return 0;
    switch (op) {
    case BY_ERASE:
        return done(d->erase ? d->erase(&f, rest) : E_INVAL);
    case BY_UNDELETE:
        return done(d->undelete ? d->undelete(&f, rest) : E_INVAL);
    case BY_FORMAT:
        return done(d->format ? d->format(&f) : E_INVAL);
    case BY_CHDIR:
        return done(d->chdir ? d->chdir(&f, rest) : E_INVAL);
    default:
        return done(d->testdevice ? d->testdevice(&f, rest) : 0);
    }
}

int lib_erase(const char* path) { return by_name_call(path, BY_ERASE); }
int lib_undelete(const char* path) { return by_name_call(path, BY_UNDELETE); }
int lib_format(const char* path) { return by_name_call(path, BY_FORMAT); }
int lib_chdir(const char* path) { return by_name_call(path, BY_CHDIR); }
int lib_testdevice(const char* path) { return by_name_call(path, BY_TEST); }

/* Both names on one device and unit. */
int lib_rename(const char* old_path, const char* new_path)
{
    Fcb a, b;
    const char *ra, *rb;
    const Dcb* d = by_name(&a, old_path, &ra);
    if (!d || by_name(&b, new_path, &rb) != d || a.unit != b.unit)
        return d ? done(E_INVAL) : 0;
    return done(d->rename ? d->rename(&a, ra, &b, rb) : E_INVAL);
}

int fs_match(const char* pattern, const char* name)
{
    const char *star = 0, *resume = 0;
    for (;;) {
        if (*pattern == '*') {
            star = ++pattern;
            resume = name;
        } else if (*name && (*pattern == '?' || lib_toupper(*pattern) == lib_toupper(*name))) {
            pattern++;
            name++;
        } else if (!*name && !*pattern) {
            return 1;
        } else if (star && *resume) {
            pattern = star;
            name = ++resume;
        } else {
            return 0;
        }
    }
}

/* The standard devices, and the TTY as files 0 (input) and 1 (output). */
void fs_init(void)
{
    lib_memset(LIB->fcb, 0, sizeof LIB->fcb);
    lib_memset(LIB->dev, 0, sizeof LIB->dev);
    fs_add_device(&fs_tty_dcb);
    fs_add_device(&fs_cdrom_dcb);
    fs_add_device(&fs_card_dcb);
    lib_open("tty:", O_READ);
    lib_open("tty:", O_WRITE);
}

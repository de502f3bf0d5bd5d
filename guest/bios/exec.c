/* Program loading: Load and LoadTest read a PS-X EXE through the file
   devices (its header's exec record to the caller's buffer, its image to
   where the header says), Exec (lib_asm.S) runs a loaded program, LoadExec
   does both on a stack of its own and, when the program returns, ends the
   run as the shell ends it; _boot starts the BIOS over from its reset. */
#include "lib.h"

int exec_run(u32* header, int argc, char** argv);
void shell_exit(int code) __attribute__((noreturn));

#define EXEC_WORDS 15 /* pc0 ... base: header bytes 0x10-0x4B */

/* Opens path and reads the header's first 128 bytes into the card sector
   buffer (a read size every device takes); the file number, or -1. */
static int open_exe(const char* path, u32* header)
{
    static const char magic[8] = {'P', 'S', '-', 'X', ' ', 'E', 'X', 'E'};
    const int fd = lib_open(path, O_READ);
    if (fd < 0)
        return -1;
    u8* h = LIB->card_sector;
    if (lib_read(fd, h, 128) != 128 || lib_memcmp(h, magic, 8) != 0) {
        lib_close(fd);
        LIB->last_error = E_NOEXEC;
        return -1;
    }
    for (int i = 0; i < EXEC_WORDS; i++)
        header[i] = le32(h + 0x10 + 4 * i);
    return fd;
}

/* A0h 41h: the header alone; answers the entry, or 0. */
u32 lib_load_test(const char* path, u32* header)
{
    const int fd = open_exe(path, header);
    if (fd < 0)
        return 0;
    lib_close(fd);
    return header[0];
}

/* A0h 42h: header and image; 1 when loaded, 0 on failure. */
int lib_load(const char* path, u32* header)
{
    const int fd = open_exe(path, header);
    if (fd < 0)
        return 0;
    const u32 t_addr = header[2], t_size = header[3];
    const int ok = lib_lseek(fd, 2048, 0) == 2048 && lib_read(fd, (void*)t_addr, t_size) == (int)t_size;
    lib_close(fd);
    kcall_flush_cache();
    if (!ok)
        LIB->last_error = E_NOEXEC;
    return ok;
}

/* The body of A0h 51h, on the library's stack (lib_asm.S): returns only
   when the program cannot be loaded. */
void loadexec_body(const char* path, u32 stack_base, u32 stack_size)
{
    u32* h = LIB->exec_header;
    if (!lib_load(path, h)) {
        lib_printf("kelvanite bios: LoadExec cannot load %s\n", path ? path : "(null)");
        return;
    }
    h[8] = stack_base;
    h[9] = stack_size;
    shell_exit(exec_run(h, 1, 0));
}

/* A0h 43h: answers 1 when the program returns. */
int lib_exec(u32* header, int argc, char** argv)
{
    exec_run(header, argc, argv);
    return 1;
}

/* A0h A0h */
void lib_boot(void) { ((void (*)(void))KV_ROM_BASE)(); }

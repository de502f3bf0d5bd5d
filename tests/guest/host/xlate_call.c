/* A Shift-JIS string handed to a function through a pointer call: the
   function copies what its argument points at (and the pointer itself) to
   guest RAM 0x1F0000 for the host, so a run with a translation table shows
   the translated text there and a run without shows the original. */
#define RESULTS ((volatile unsigned char*)0x001F0000)
#define RESULT_PTR ((volatile unsigned*)0x001F0040)

/* four katakana, NUL-terminated */
static const char text[] = "\x83\x41\x83\x43\x83\x45\x83\x47";

static void __attribute__((noinline)) show(const char* s)
{
    *RESULT_PTR = (unsigned)s;
    for (int i = 0; i < 32; i++) {
        RESULTS[i] = (unsigned char)s[i];
        if (s[i] == 0)
            break;
    }
}

static void (*volatile show_fn)(const char*) = show;

int main(void)
{
    show_fn(text);
    return (int)*RESULT_PTR == (int)text;
}

/* CPU-bound guest program for the translated-versus-interpreted benchmark
   and the end-to-end tests: table CRC, a sieve and an integer matrix
   product. main's result is a checksum of all three; the parts are also
   left at guest RAM 0x1F0000 for the host to read. */
static unsigned crc_table[256];
static unsigned char data[4096];
static unsigned char sieve[8192];
static int ma[16][16], mb[16][16], mc[16][16];
#define cg_results ((volatile unsigned*)0x001F0000)

static void crc_init(void)
{
    for (unsigned i = 0; i < 256; i++) {
        unsigned c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
}

static unsigned crc_run(int reps)
{
    unsigned crc = 0xFFFFFFFFu;
    for (int r = 0; r < reps; r++)
        for (unsigned i = 0; i < sizeof data; i++)
            crc = crc_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

static unsigned primes(void)
{
    unsigned n = 0;
    for (unsigned i = 2; i < sizeof sieve; i++) {
        if (sieve[i])
            continue;
        n++;
        for (unsigned j = i + i; j < sizeof sieve; j += i)
            sieve[j] = 1;
    }
    return n;
}

static unsigned matmul(void)
{
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++) {
            ma[i][j] = i * 3 - j;
            mb[i][j] = (i ^ j) + 1;
        }
    unsigned sum = 0;
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++) {
            int s = 0;
            for (int k = 0; k < 16; k++)
                s += ma[i][k] * mb[k][j];
            mc[i][j] = s;
            sum += (unsigned)s / 3u + (unsigned)(s % 7);
        }
    return sum;
}

int main(void)
{
    for (unsigned i = 0; i < sizeof data; i++)
        data[i] = (unsigned char)(i * 7 + (i >> 3));
    crc_init();
    cg_results[0] = crc_run(8);
    cg_results[1] = primes();
    cg_results[2] = matmul();
    cg_results[3] = cg_results[0] ^ cg_results[1] ^ cg_results[2];
    return (int)cg_results[3];
}

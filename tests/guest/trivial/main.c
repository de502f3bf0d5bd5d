/* Smallest guest program: a little arithmetic and a BSS word, so the image
   has text, data and BSS. */
static int counter;
int table[4] = {1, 2, 3, 4};

int main(void)
{
    for (int i = 0; i < 4; i++)
        counter += table[i];
    return counter;
}

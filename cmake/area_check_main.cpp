// Entry of the per-area link checks: the program only has to link.
int main() { return 0; }

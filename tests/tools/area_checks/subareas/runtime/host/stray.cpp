// A source in no sub-area.
int stray_value(void) { return 3; }

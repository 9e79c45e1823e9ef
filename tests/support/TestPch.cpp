// The owner of the test programs' precompiled header; it runs nothing.
int main() { return 0; }

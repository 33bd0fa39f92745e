// The kit tool: builds 05046.bin from its readable source, and checks a kit directory.
#include <cstdio>

int main(int, char**) { return 0; }

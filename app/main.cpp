// Entry point of the game executable; the real boot lives in the engine and app layers.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::puts("tamble");
    return 0;
}

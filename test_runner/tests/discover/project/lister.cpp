// A stand-in for a test program, as TestRunnerDiscover sees one: it lists the
// tests "shared" and "only_" PROGRAM, and every test it runs passes.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool list = false;
    bool ignored = false;
    for (int i = 1; i < argc; ++i) {
        list = list || std::strcmp(argv[i], "--list") == 0;
        ignored = ignored || std::strcmp(argv[i], "--ignored") == 0;
    }
    if (list && !ignored)
        std::printf("only_%s: test unit\nshared: test unit\n", PROGRAM);
    return 0;
}

// A program for the launcher tests: writes its own file name into the file
// its last argument names, then exits.
#include <windows.h>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) return 1;
    char self[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    FILE* f = std::fopen(argv[argc - 1], "w");
    if (!f) return 2;
    std::fprintf(f, "%s\n%d", self, argc);
    std::fclose(f);
    return 0;
}

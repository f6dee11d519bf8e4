// Stands in for a downloaded installer: a real executable that writes its
// arguments (argv[1..], one per line) to the file named by
// KIVRO_INSTALLER_RECORD and exits. Written to a side file first and renamed,
// so a reader never sees half a record.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("KIVRO_INSTALLER_RECORD");
    if (!record) return 2;
    const std::string part = std::string(record) + ".part";
    FILE* out = std::fopen(part.c_str(), "w");
    if (!out) return 3;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return std::rename(part.c_str(), record) == 0 ? 0 : 4;
}

// A small program the process tests start: it writes what it was given (its
// argument vector, working directory, one environment value, the first line
// of its standard input, its parent) to the file named by KIVRO_TEST_RECORD,
// prints a line on each output stream and exits with KIVRO_TEST_EXIT.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::cout << "recorder stdout" << std::endl;
    std::cerr << "recorder stderr" << std::endl;
    if (const char* record = std::getenv("KIVRO_TEST_RECORD")) {
        const std::string tmp = std::string(record) + ".part";
        {
            std::ofstream out(tmp);
            for (int i = 0; i < argc; ++i) out << "argv=" << argv[i] << "\n";
            char cwd[4096];
            out << "cwd=" << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
            const char* mark = std::getenv("KIVRO_TEST_MARK");
            out << "mark=" << (mark ? mark : "") << "\n";
            if (std::getenv("KIVRO_TEST_READ_STDIN")) {
                std::string line;
                std::getline(std::cin, line);
                out << "stdin=" << line << "\n";
            }
            out << "ppid=" << getppid() << "\n";
        }
        std::rename(tmp.c_str(), record);  // readers never see a half-written record
    }
    const char* code = std::getenv("KIVRO_TEST_EXIT");
    return code ? std::atoi(code) : 0;
}

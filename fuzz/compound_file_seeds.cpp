// Writes the compound-file builder's seed files into the folder given as the only argument.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/compound_file_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : WexoTest::CompoundFileFixture::SeedFiles()) {
        std::ofstream out(std::string(argv[1]) + "/" + name + ".cfb", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}

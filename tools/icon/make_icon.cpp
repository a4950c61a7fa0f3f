// Writes the program's .ico from its pixel source:
//   make_icon ui/icon/chip_icon.txt ui/icon/chip_icon.ico
// The build's regenerate_icon target runs exactly that on the committed files.
#include "tools/icon/icon_maker.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon PIXELS.txt OUT.ico\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    const auto ico = IconFromSource(text.str());
    if (!ico) {
        std::fprintf(stderr, "make_icon: %s, %s\n", argv[1], ico.Error().c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(ico->data()),
              static_cast<std::streamsize>(ico->size()));
    if (!out.flush()) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

#include <fstream>
#include <iostream>

#include "cli/options.h"

// Writes the manual page merkbox(1) to the file named, for the package to install.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: merkbox_manual_page FILE\n";
        return 2;
    }
    std::ofstream page(argv[1], std::ios::binary | std::ios::trunc);
    page << merkbox::cli::manualPage();
    page.close();
    return page.good() ? 0 : 1;
}

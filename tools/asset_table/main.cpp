// Build step: asset_table <front-end build folder> <output .cpp>
#include <exception>
#include <fstream>
#include <iostream>

#include "asset_table.h"

// Packs a front-end build folder into one C++ source file. Everything is collected and rendered in
// memory before the output is opened, so an unreadable file or a missing /index.html leaves an
// earlier output untouched. Exits with 2 on wrong usage and 1 on failure.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: asset_table <front-end build folder> <output .cpp>\n";
    return 2;
  }
  try {
    auto files = vcc::tools::collectAssets(argv[1]);
    bool hasEntry = false;
    for (const auto& f : files) hasEntry = hasEntry || f.path == "/index.html";
    if (!hasEntry) throw std::runtime_error(std::string(argv[1]) + " has no index.html");
    std::string source = vcc::tools::renderAssetTable(files);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "asset_table: " << e.what() << "\n";
    return 1;
  }
}

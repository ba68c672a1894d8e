// Writes the bundle's manifest.json from the plug-in's command table: kavo-manifest OUTPUT

#include "plugin/commands.h"
#include "plugin/manifest.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kavo-manifest OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << manifest::text(commandTable());
    out.close();
    if (!out) {
        std::cerr << "kavo-manifest: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}

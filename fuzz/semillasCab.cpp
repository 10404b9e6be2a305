// SPDX-License-Identifier: MIT
// Writes the cab fuzz target's LZX seeds into the folder given: the tests' own LZX
// cabinets, whole and with a damaged folder, opened at the start and searched for after a
// stub.
#include "soporte/cabLzx.h"

#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const std::string carpeta = argv[1];
    const auto cab = [](bool danada) {
        return prueba::cabLzx({{{{"LAN\\e1d.inf", "PCI\\VEN_8086&DEV_1533\r\n"}}},
            {{{"WLAN\\w.inf", std::string(40000, 'w')}, {"x.txt", "x"}}, danada}});
    };
    std::ofstream(carpeta + "/lzx", std::ios::binary) << '\0' << cab(false);
    std::ofstream(carpeta + "/lzxDanado", std::ios::binary) << '\0' << cab(true);
    std::ofstream(carpeta + "/lzxTrasStub", std::ios::binary)
        << '\1' << "MZ" << std::string(3000, '\0') << cab(false);
    return 0;
}

// SPDX-License-Identifier: MIT
// libpci itself loading a PCI name list, in a process of its own, since it ends the program
// on a list it cannot take: `libpci <lista>` exits 0 when libpci loads the list, and 1 when
// libpci reports an error, on which its own handling would end the program. It writes
// nothing.

extern "C" {
#include <pci/pci.h>
}

#include <unistd.h>

namespace {

// As libpci's own handling after pci_init: an error ends the program with 1.
void error(char * /*formato*/, ...)
{
    _exit(1);
}

void aviso(char * /*formato*/, ...) { }

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    pci_access *a = pci_alloc();
    a->error = error;
    a->warning = aviso;
    a->debug = aviso;
    a->id_lookup_mode = 0;
    char parametro[] = "hwdb.disable";
    char uno[] = "1";
    pci_set_param(a, parametro, uno);
    pci_set_name_list_path(a, argv[1], 0);
    pci_load_name_list(a);
    _exit(0);
}

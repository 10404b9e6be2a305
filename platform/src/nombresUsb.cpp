// SPDX-License-Identifier: MIT
#include "plataforma/dispositivos.h"

#include <cstdio>
#include <cstring>

#include <libudev.h>

namespace plataforma {

namespace {

// Looks up USB vendor and product names in udev's hardware database. The handles are opened once
// and kept for the object's life; if either cannot be opened, lookups return empty names instead
// of failing.
class NombresHwdb final : public NombresUsb
{
public:
    NombresHwdb()
        : udev_(udev_new())
        , hwdb_(udev_ ? udev_hwdb_new(udev_) : nullptr)
    { }
    ~NombresHwdb() override
    {
        if (hwdb_)
            udev_hwdb_unref(hwdb_);
        if (udev_)
            udev_unref(udev_);
    }
    // A copy would release the same two handles a second time.
    NombresHwdb(const NombresHwdb &) = delete;
    NombresHwdb &operator=(const NombresHwdb &) = delete;

    Nombres nombres(std::uint16_t vendor, std::uint16_t product) const override
    {
        Nombres n;
        if (!hwdb_)
            return n;
        char clave[32];
        // The database's keys use four upper-case hex digits per ID: vendor 0x46d and product
        // 0xc077 give "usb:v046DpC077".
        std::snprintf(clave, sizeof clave, "usb:v%04Xp%04X", vendor, product);
        for (udev_list_entry *e = udev_hwdb_get_properties_list_entry(hwdb_, clave, 0); e;
             e = udev_list_entry_get_next(e)) {
            const char *nombre = udev_list_entry_get_name(e);
            const char *valor = udev_list_entry_get_value(e);
            // Entries without a value are skipped, so they cannot overwrite a name already found.
            if (!nombre || !valor || !*valor)
                continue;
            if (std::strcmp(nombre, "ID_VENDOR_FROM_DATABASE") == 0)
                n.fabricante = valor;
            else if (std::strcmp(nombre, "ID_MODEL_FROM_DATABASE") == 0)
                n.producto = valor;
        }
        return n;
    }

private:
    udev *udev_;
    // Null where the system has no hardware database.
    udev_hwdb *hwdb_;
};

} // namespace

std::shared_ptr<const NombresUsb> nombresUsbDelSistema()
{
    return std::make_shared<NombresHwdb>();
}

} // namespace plataforma

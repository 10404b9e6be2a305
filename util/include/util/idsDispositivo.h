// SPDX-License-Identifier: MIT
#pragma once

// A device's hardware and compatible IDs, as the bus would report them to Windows, built
// from the parts of its identity by one table per bus.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// A device's ID lists, best first, in upper case; numbered from 0 in this order.
struct IdsDispositivo
{
    std::vector<std::string> hardware;
    std::vector<std::string> compatibles;
};

// The parts of a PCI device's identity, hex digits as typed (any case): VEN and DEV 4
// digits, SUBSYS 8, REV 2, the class CCSSPP 6. A part not given is left out of every ID.
struct PartesPci
{
    std::string ven, dev;
    std::optional<std::string> subsys, rev, clase;
};

// A High Definition Audio codec function's identity, hex digits as typed: FUNC 2 digits,
// VEN and DEV 4, SUBSYS 8, REV 4 (optional).
struct PartesHdAudio
{
    std::string funcion, ven, dev, subsys;
    std::optional<std::string> rev;
};

// A USB device's or interface's identity, hex digits as typed: VID and PID 4 digits, REV 4
// (bcdDevice), MI 2 (the interface of a composite device), the class, subclass and
// protocol 2 each. A part not given is left out of every ID.
struct PartesUsb
{
    std::string vid, pid;
    std::optional<std::string> rev, interfaz, clase, subclase, protocolo;
    // The parent of a composite device: USB\COMPOSITE among its compatible IDs.
    bool compuesto = false;
};

// The PCI lists: one table, with a row for a SUBSYS of zero (or none) and one for any other.
IdsDispositivo idsPci(const PartesPci &partes);

// The HD Audio lists: the ID with REV, then without it; no compatible IDs.
IdsDispositivo idsHdAudio(const PartesHdAudio &partes);

// The USB lists: USB\VID_v&PID_p&REV_r and USB\VID_v&PID_p (with &MI_nn after each for an
// interface), then the class IDs (USB\CLASS_cc&SUBCLASS_ss&PROT_pp …) as compatible IDs, most
// specific first; all upper case.
IdsDispositivo idsUsb(const PartesUsb &partes);

// A whole hardware ID expanded to its bus's lists when it has one of the forms the tables
// know (PCI\VEN_v&DEV_d[&SUBSYS_s][&REV_r], HDAUDIO\FUNC_f&VEN_v&DEV_d&SUBSYS_s[&REV_r],
// USB\VID_v&PID_p[&REV_r][&MI_nn], any case); any other ID becomes the single hardware ID,
// upper-cased.
IdsDispositivo idsDesdeId(std::string_view id);

// Whether `texto` is exactly `digitos` hex digits (any case).
bool esHex(std::string_view texto, std::size_t digitos) noexcept;

} // namespace util

// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace util {

// The parts of a hardware ID that the search takes, with their digits as written.
struct PartesIdHardware
{
    std::string ven;
    std::string dev;
    // Empty when the ID has no SUBSYS part.
    std::optional<std::string> subsys;
};

// The first stretch of `texto` of the form VEN_x&DEV_y, then optionally &SUBSYS_z (x, y, z
// one or more hex digits; letters in any case), wherever it stands; nothing when there is
// none.
std::optional<PartesIdHardware> partesIdHardware(std::string_view texto);

} // namespace util

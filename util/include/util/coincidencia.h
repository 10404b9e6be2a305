// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace util {

// The hardware-ID pattern, ready for comparing lines with it.
class Patron
{
public:
    explicit Patron(std::string_view patron);

    // Whether some window of `linea` (the run of as many characters as the pattern has,
    // from any start position) equals the pattern once both are upper-cased, ASCII letters
    // only. A line shorter than the pattern has none. One linear pass, no allocation.
    bool aparece(std::string_view linea) const noexcept
    {
        // Most lines of a setup file are shorter than a hardware ID: no call for them.
        if (linea.size() < mayus_.size())
            return false;
        return primera(linea) != std::string_view::npos;
    }

    // Start of the first window of `texto` that equals the pattern as aparece compares,
    // or npos when there is none. One linear pass, no allocation.
    std::size_t primera(std::string_view texto) const noexcept;

    // The pattern's length.
    std::size_t largo() const noexcept { return mayus_.size(); }

private:
    bool igualEn(const char *p) const noexcept;

    std::string mayus_;
};

// The hardware-ID pattern: "VEN_" ven "&DEV_" dev, then "&SUBSYS_" subsys when subsys is
// not empty. The texts go in as they are.
std::string construirPatron(
    const std::string &ven, const std::string &dev, const std::string &subsys);

} // namespace util

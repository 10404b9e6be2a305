// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The archive a self-extracting program carries after its own code.
enum class TipoCarga { sieteZip, cab };

struct Carga
{
    TipoCarga tipo;
    // Where the archive begins in the file.
    std::uint64_t desde;
    bool operator==(const Carga &) const = default;
};

// Finds where 7z and cab archives may begin in a file read from its start in pieces of
// any size. A stub may hold the same signature as a constant of its own, so every place
// whose header holds together is a candidate, earliest first, for the caller to try in
// turn: a 7z start header whose CRC is right, a cab header of version 1.3 whose sizes fit.
// A zip needs none of this: its reader finds it from the end.
class BuscadorCargas
{
public:
    // The candidates that begin in what has been handed so far and were not given yet;
    // a header cut by the end of `trozo` is given with the piece that completes it.
    std::vector<Carga> mirar(std::string_view trozo);

private:
    // The bytes of the last pieces a header that begins there could still need.
    std::string cola_;
    // Where `cola_` begins in the file.
    std::uint64_t base_ = 0;
    // The first place not looked at yet for each kind.
    std::uint64_t siguiente7z_ = 0;
    std::uint64_t siguienteCab_ = 0;
};

} // namespace util

// SPDX-License-Identifier: MIT
#include "plataforma/zonaHoraria.h"

#include <cstdlib>

namespace plataforma {

void fijarZonaHoraria() noexcept
{
    // With TZ unset, glibc looks at /etc/localtime again on every mktime() and localtime(),
    // a stat under a lock that every thread shares. libarchive converts the time of each
    // zip entry it reads, so workers reading zips queue on that lock. ":/etc/localtime" is
    // the zone glibc takes when TZ is unset (UTC too when the file is missing), read once.
    if (std::getenv("TZ") == nullptr)
        setenv("TZ", ":/etc/localtime", 0);
}

} // namespace plataforma

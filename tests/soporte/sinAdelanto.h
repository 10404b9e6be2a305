// SPDX-License-Identifier: MIT
#pragma once

#include "util/hilos.h"

#include <cstddef>
#include <optional>

namespace prueba {

// While it lives, the workers of a search read nothing ahead of the walk: each listing and
// each file is read only once the walk reaches it. For tests that change the tree during a
// search, so that the change lands exactly where the walk meets it.
class SinAdelanto
{
public:
    SinAdelanto()
        : anterior_(util::adelantoFijado())
    {
        util::fijarAdelanto(0);
    }
    ~SinAdelanto() { util::fijarAdelanto(anterior_); }
    SinAdelanto(const SinAdelanto &) = delete;
    SinAdelanto &operator=(const SinAdelanto &) = delete;

private:
    std::optional<std::size_t> anterior_;
};

} // namespace prueba

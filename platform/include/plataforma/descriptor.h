// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

namespace plataforma {

// An open file descriptor, owned: closed when it goes, never copied; a move hands it over
// and leaves the source empty. Empty is -1, as a failed open returns it, so the result of
// an open is taken as it comes and asked afterwards.
class Descriptor
{
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept
        : fd_(fd)
    { }
    ~Descriptor() { cerrar(); }
    Descriptor(Descriptor &&otro) noexcept
        : fd_(otro.soltar())
    { }
    // Closes what it held, then takes `otro`'s descriptor over.
    Descriptor &operator=(Descriptor &&otro) noexcept
    {
        if (this != &otro) {
            cerrar();
            fd_ = otro.soltar();
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    // The descriptor itself, still owned here; -1 when empty.
    int fd() const noexcept { return fd_; }
    // Whether it holds a descriptor.
    bool abierto() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it: the caller owns it now. -1 when empty.
    int soltar() noexcept { return std::exchange(fd_, -1); }
    // Closes it now, when it holds one; empty afterwards. A failing close is not reported:
    // the descriptor is gone either way.
    void cerrar() noexcept;

private:
    int fd_ = -1;
};

} // namespace plataforma

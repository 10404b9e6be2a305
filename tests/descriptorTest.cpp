// SPDX-License-Identifier: MIT
// An owned descriptor closes exactly once, whoever ends up holding it.

#include "plataforma/descriptor.h"

#include <gtest/gtest.h>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool abiertoEnElProceso(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

TEST(Descriptor, SeCierraUnaVezQuienQuieraQueLoTenga)
{
    int fd = -1;
    {
        plataforma::Descriptor a(open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = a.fd();
        ASSERT_TRUE(a.abierto());
        plataforma::Descriptor b(std::move(a));
        EXPECT_FALSE(a.abierto());
        EXPECT_EQ(b.fd(), fd);
        plataforma::Descriptor c;
        c = std::move(b);
        EXPECT_FALSE(b.abierto());
        EXPECT_TRUE(abiertoEnElProceso(fd));
        // Taking another over closes the one held.
        plataforma::Descriptor d(open("/dev/null", O_RDONLY | O_CLOEXEC));
        const int otro = d.fd();
        d = std::move(c);
        EXPECT_FALSE(abiertoEnElProceso(otro));
        EXPECT_EQ(d.fd(), fd);
    }
    EXPECT_FALSE(abiertoEnElProceso(fd));

    // Given up, it stays open for its new owner.
    {
        plataforma::Descriptor e(open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = e.soltar();
        EXPECT_FALSE(e.abierto());
    }
    EXPECT_TRUE(abiertoEnElProceso(fd));
    close(fd);

    plataforma::Descriptor f(open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = f.fd();
    f.cerrar();
    EXPECT_FALSE(f.abierto());
    EXPECT_FALSE(abiertoEnElProceso(fd));
}

} // namespace

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <string>

namespace prueba {

// Sets an environment variable for the children of one test, and puts back what was there.
class Variable
{
public:
    Variable(const char *nombre, const std::string &valor)
        : nombre_(nombre)
    {
        if (const char *antes = std::getenv(nombre)) {
            antes_ = antes;
            habia_ = true;
        }
        setenv(nombre, valor.c_str(), 1);
    }
    ~Variable()
    {
        if (habia_)
            setenv(nombre_, antes_.c_str(), 1);
        else
            unsetenv(nombre_);
    }
    Variable(const Variable &) = delete;
    Variable &operator=(const Variable &) = delete;

private:
    const char *nombre_;
    std::string antes_;
    bool habia_ = false;
};

} // namespace prueba

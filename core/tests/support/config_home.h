#pragma once

// One private configuration folder per test program, shared by every test file that opens the
// settings store: XDG_CONFIG_HOME is set before anything opens a settings object, since Qt fixes
// its folders at the first use.

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

struct ConfigHome {
    ConfigHome()
    {
        dir = std::make_unique<QTemporaryDir>();
        setenv("XDG_CONFIG_HOME", dir->path().toLocal8Bit().constData(), 1);
    }
    std::unique_ptr<QTemporaryDir> dir;
};

inline ConfigHome& configHome()
{
    static ConfigHome home;
    return home;
}

// Before main: the first settings object of the process comes later.
inline const bool kConfigHomeSet = (configHome(), true);

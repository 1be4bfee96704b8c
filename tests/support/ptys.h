#pragma once

#include <pty.h>
#include <unistd.h>

namespace tramor::testing_support {

// Whether this machine can open pseudo terminals (a bare chroot cannot).
inline bool havePtys() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return false;
    }
    close(master);
    close(slave);
    return true;
}

}  // namespace tramor::testing_support

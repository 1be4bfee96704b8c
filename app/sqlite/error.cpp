/*
 * Sorts an Error's primary code into lock and deadline cases and formats the error with its file;
 * the assertion ties kGenericError to SQLite's own code.
 */
#include "sqlite/error.h"

#include <sqlite3.h>

namespace tramor::sqlite {

static_assert(kGenericError == SQLITE_ERROR);

bool Error::busy() const {
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool Error::interrupted() const {
    return code == SQLITE_INTERRUPT;
}

std::string Error::text() const {
    return file + ": " + message;
}

}  // namespace tramor::sqlite

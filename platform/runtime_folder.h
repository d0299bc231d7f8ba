#pragma once
// The user's own runtime folder: where a program keeps what only its user's other processes may
// reach (the single-instance lock, block and socket; the window system's runtime files). No other
// account may have made it or be able to enter it, or it could plant files there and read or stop
// what the user's programs leave in it.
#include <QString>

namespace platform {

// True when the path is absolute and names a folder itself (not a link to one) that this
// process's user owns, with mode 0700: no access at all for the group or others.
bool isPrivateFolder(const QString& path);

// $XDG_RUNTIME_DIR when it names a private folder; otherwise (a scheduler gives none, or it cannot
// be trusted) the private folder made in the temporary directory. Empty when neither can be had.
QString userRuntimeFolder();

// "<temporary directory>/runtime-<user name>", made 0700 when missing. A folder of that name that
// is not private (another account made it first, or it was opened up) is never used: a few
// numbered names after it are tried in order, so every process of the user arrives at the same
// folder. Empty when none of them will do.
QString privateTemporaryFolder();

}  // namespace platform

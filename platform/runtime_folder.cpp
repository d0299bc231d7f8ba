#include "platform/runtime_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Names after the first that are tried when another account holds it; more would only let that
// account make us search longer.
constexpr int kOtherNames = 9;

QByteArray userName() {
    const uid_t user = ::geteuid();
    const passwd* account = ::getpwuid(user);
    return account ? QByteArray(account->pw_name) : QByteArray::number(user);
}

}  // namespace

bool isPrivateFolder(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

QString userRuntimeFolder() {
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(session)) return QDir::cleanPath(session);
    return privateTemporaryFolder();
}

QString privateTemporaryFolder() {
    // The temporary directory is empty when TMPDIR names one that does not exist.
    const QString temporary = QDir::tempPath();
    if (!QDir::isAbsolutePath(temporary)) return QString();
    const QString base = temporary + "/runtime-" + QFile::decodeName(userName());
    for (int n = 0; n <= kOtherNames; ++n) {
        const QString folder = n == 0 ? base : base + "-" + QString::number(n + 1);
        // An existing folder is judged as found: mkdir never changes one.
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        if (isPrivateFolder(folder)) return folder;
    }
    return QString();
}

}  // namespace platform

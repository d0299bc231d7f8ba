/*
 * Wraps Qt and POSIX file calls in helpers that report failure as false, an empty string or -1
 * rather than throwing. Every copy streams the source through copyIntoReplacement into a
 * FileReplacement, built from a path or from an open folder and a name; copyFile then commits it,
 * while copyToTemporaryBeside only closes it and hands back the temporary. Text files are read
 * through decodeFileText and rewritten in the form textFormOf finds in the old file, through
 * writeFileAtomically. One process-wide override, set by setExecutableDirectoryForTesting,
 * replaces the executable's directory.
 */
#include "platform/file_ops.h"

#include "platform/file_replacement.h"
#include "platform/text_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
// The function-local static is shared by the setter and executableDirectory; an empty string means
// no override is in effect.
QString& executableDirectoryOverride() {
    static QString directory;
    return directory;
}
}  // namespace

void setExecutableDirectoryForTesting(const QString& directory) { executableDirectoryOverride() = directory; }

QString executableDirectory() {
    // The trailing "/" is added only when missing, so "/opt/app" and "/opt/app/" both give
    // "/opt/app/".
    QString dir = executableDirectoryOverride().isEmpty() ? QCoreApplication::applicationDirPath()
                                                          : executableDirectoryOverride();
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

bool fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// An empty path is false without asking QFileInfo.
bool directoryExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool canListDirectory(const QString& path) {
    if (path.isEmpty()) return false;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) return false;
    // errno is cleared so a null readdir can be told apart: null with errno still 0 is the end of
    // the stream, not a failure.
    errno = 0;
    const bool read = ::readdir(dir) != nullptr || errno == 0;
    // Looking up "." inside it needs search permission, which its files' names alone do not.
    struct stat self;
    const bool searchable = ::fstatat(::dirfd(dir), ".", &self, 0) == 0;
    ::closedir(dir);
    return read && searchable;
}

bool isReadOnly(const QString& path) {
    const QFileInfo info(path);
    // Only the owner's write bit is checked, so group or other write bits do not make a file
    // writable here; a missing path is never read-only.
    return info.exists() && !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

bool setReadOnly(const QString& path, bool readOnly) {
    QFileDevice::Permissions p = QFile::permissions(path);
    // Only these bits change, so making a file read-only leaves any group or other write bits as
    // they were.
    const QFileDevice::Permissions write = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    p = readOnly ? (p & ~write) : (p | write);
    return QFile::setPermissions(path, p);
}

namespace {

// Streams source into a replacement that is not yet committed, made by replacementFor with the
// mode the copy gets; null on a failure. The copy keeps the source's permissions, and its owner
// can always write it so that it can be replaced later.
template <class MakeReplacement>
std::unique_ptr<FileReplacement> copyIntoReplacement(const QString& source, MakeReplacement replacementFor) {
    QFile in(source);
    struct stat sourceInfo {};
    if (!in.open(QIODevice::ReadOnly) || ::fstat(in.handle(), &sourceInfo) != 0) return nullptr;
    // Masking with 07777 keeps the permission and set-id bits and drops the file type; a 0444
    // source gives a 0644 copy.
    std::unique_ptr<FileReplacement> out = replacementFor(mode_t((sourceInfo.st_mode & 07777) | S_IWUSR));
    if (!out->open()) return nullptr;
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray buffer = in.read(chunk);
        // An empty read with no error just ends the loop at end of file. Returning null destroys
        // out, whose destructor removes the temporary.
        if ((buffer.isEmpty() && in.error() != QFileDevice::NoError) || !out->write(buffer)) return nullptr;
    }
    // The temporary is left uncommitted so the caller chooses between commit and close.
    return out;
}

std::unique_ptr<FileReplacement> copyIntoReplacement(const QString& source, const QString& destination,
                                                     FileReplacement::Sync sync) {
    return copyIntoReplacement(source,
                               [&](mode_t mode) { return std::make_unique<FileReplacement>(destination, sync, mode); });
}

std::unique_ptr<FileReplacement> copyIntoReplacement(const QString& source, int folder, const QString& name,
                                                     FileReplacement::Sync sync) {
    return copyIntoReplacement(
        source, [&](mode_t mode) { return std::make_unique<FileReplacement>(folder, name, sync, mode); });
}

// Links are not followed, so a dangling link still counts as an existing entry.
bool entryExists(int folder, const QString& name) {
    struct stat info {};
    return ::fstatat(folder, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool copyFile(const QString& source, const QString& destination, bool failIfExists) {
    // This early check is joined by commit(false), which renames with RENAME_NOREPLACE, so a
    // destination created after this check still makes the copy fail.
    if (failIfExists && QFileInfo::exists(destination)) return false;
    const auto out = copyIntoReplacement(source, destination, FileReplacement::Sync::Now);
    return out && out->commit(!failIfExists);
}

bool copyFile(const QString& source, int folder, const QString& name, bool failIfExists) {
    if (failIfExists && entryExists(folder, name)) return false;
    const auto out = copyIntoReplacement(source, folder, name, FileReplacement::Sync::Now);
    return out && out->commit(!failIfExists);
}

QString copyToTemporaryBeside(const QString& source, const QString& destination) {
    const auto out = copyIntoReplacement(source, destination, FileReplacement::Sync::Deferred);
    // Deferred skips fdatasync. On failure out's destructor deletes the temporary, so the empty
    // result leaves nothing behind.
    return out && out->close() ? out->takeTemporary() : QString();
}

QString copyToTemporaryBeside(const QString& source, int folder, const QString& name) {
    const auto out = copyIntoReplacement(source, folder, name, FileReplacement::Sync::Deferred);
    // The folder form of FileReplacement has no folder path, so only the temporary's name in the
    // folder comes back.
    return out && out->close() ? out->takeTemporary() : QString();
}

int openFolderWithoutLinks(const QByteArray& realPath) {
    if (!realPath.startsWith('/')) {
        errno = EINVAL;
        return -1;
    }
    QList<QByteArray> names = realPath.split('/');
    // Empty pieces from repeated or trailing slashes are dropped: "//srv///data/" walks "srv" then
    // "data".
    names.removeAll(QByteArray());
    // O_PATH needs no read permission on the folders passed through. The root is opened for
    // reading only when "/" itself is asked for.
    int at = ::open("/", (names.isEmpty() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; at >= 0 && i < names.size(); ++i) {
        // For "/srv/data" the root and "srv" are opened O_PATH and only "data" O_RDONLY.
        // O_NOFOLLOW makes a link at any step fail.
        const int access = i + 1 == names.size() ? O_RDONLY : O_PATH;
        const int next = ::openat(at, names[i].constData(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close may change errno, so the openat error is saved and restored for the caller once
        // next is -1 and the loop ends.
        const int error = errno;
        ::close(at);
        errno = error;
        at = next;
    }
    return at;
}

bool renameFile(const QString& from, const QString& to) {
    // An existing destination, file or directory, makes the rename refuse.
    if (QFileInfo::exists(to)) return false;
    return QFile::rename(from, to);
}

// Directories fail the fileExists check and are never passed to QFile::remove.
bool deleteFile(const QString& path) { return fileExists(path) && QFile::remove(path); }

bool createDirectory(const QString& path) { return QDir().mkdir(path); }

bool removeDirectory(const QString& path) { return QDir().rmdir(path); }

bool writeFileAtomically(const QString& path, const QByteArray& data) {
    FileReplacement out(path);
    // The defaults sync the data before the rename and keep the old file's permissions.
    return out.open() && out.write(data) && out.commit();
}

QStringList readTextLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = decodeFileText(file.readAll());
    // CR LF is replaced first so it becomes one line end rather than two: "a\r\nb\r\n" gives
    // "a\nb\n", then ["a","b",""], and the last empty piece is dropped, giving ["a","b"]; an empty
    // file gives no lines.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool writeTextLines(const QString& path, const QStringList& lines) {
    TextForm form;
    // A missing or unreadable file leaves form as a default TextForm.
    if (QFile existing(path); existing.open(QIODevice::ReadOnly)) form = textFormOf(existing.readAll());
    // Each line, the last included, ends with a line end; an empty list writes empty text. nullopt
    // means the text cannot be stored in that form, and nothing is written.
    const std::optional<QByteArray> data = encodeFileText(lines.isEmpty() ? QString() : lines.join('\n') + '\n', form);
    return data && writeFileAtomically(path, *data);
}

bool syncFileSystemOf(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // syncfs flushes the whole file system holding the folder, which covers many Deferred
    // temporaries in one wait.
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

void syncDirectory(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures to open or to fsync are not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace platform

/*
 * Writes a file whole or not at all through a hidden temporary made in the target's folder. Calls
 * go open, then write any number of times, then commit, or close followed by takeTemporary. error_
 * keeps the errno of the first failure, after which open, write and close return false, and commit
 * fails at its close. discard closes the descriptor and unlinks a temporary not yet renamed or
 * handed off; it runs on every failure and in the destructor. The folder descriptor is either a
 * duplicate of the caller's or opened lazily from the resolved target path.
 */
#include "platform/file_replacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Twelve hex digits of randomness per name; an extension is cut to sixteen characters.
constexpr int kRandomDigits = 12;
constexpr int kSuffixLength = 16;

// A hidden name that keeps the target's extension, so tools that look at it see the right kind.
QString temporaryNameFor(const QString& name) {
    // QFileInfo::suffix is the text after the last dot, so "a.tar.gz" keeps ".gz" and a name with
    // no dot gets no extension.
    const QString suffix = QFileInfo(name).suffix();
    const QString extension = suffix.isEmpty() ? QString() : "." + suffix.left(kSuffixLength);
    const quint64 random = QRandomGenerator::global()->generate64();
    // The number is padded to sixteen digits and its first twelve, the high-order ones, are kept:
    // 0x1a2b gives "000000000000".
    const QString digits = QString::number(random, 16).rightJustified(16, '0').left(kRandomDigits);
    return ".~" + digits + extension;
}

}  // namespace

bool isReplacementTemporaryName(const QString& fileName) {
    // The suffix is what QFileInfo::suffix gives: no dot in it.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.~[0-9a-f]{%1}(\\.[^./]{1,%2})?").arg(kRandomDigits).arg(kSuffixLength)));
    return form.match(fileName).hasMatch();
}

FileReplacement::FileReplacement(const QString& target, Sync sync, std::optional<mode_t> mode)
    : sync_(sync), mode_(mode) {
    // A user's link (a settings file kept elsewhere) stays a link: the file it leads to is replaced.
    QString resolved = target;
    const QFileInfo info(target);
    if (info.isSymLink()) {
        // A dangling link has no canonical path, so its stored target is used and the file is
        // created where the link points.
        resolved = info.canonicalFilePath();
        if (resolved.isEmpty()) resolved = info.symLinkTarget();
    }
    const QFileInfo file(resolved);
    folderPath_ = file.absolutePath();
    if (!folderPath_.endsWith('/')) folderPath_ += '/';
    name_ = file.fileName();
}

FileReplacement::FileReplacement(int folder, const QString& name, Sync sync, std::optional<mode_t> mode)
    : name_(name), sync_(sync), mode_(mode) {
    // The caller's descriptor is duplicated, close-on-exec, so this object closes only its own
    // copy. A bad folder or name leaves folder_ at -1 with error_ set, and open then fails at
    // once.
    folder_ = folder < 0 || name.isEmpty() || name.contains('/') ? -1 : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) error_ = folder < 0 ? EBADF : errno != 0 ? errno : EINVAL;
    // A bad name reports EINVAL even when the folder was valid.
    if (name.isEmpty() || name.contains('/')) error_ = EINVAL;
}

FileReplacement::~FileReplacement() {
    // A replacement neither committed nor handed off loses its temporary here.
    discard();
    if (folder_ >= 0) ::close(folder_);
}

bool FileReplacement::openFolder() {
    if (folder_ >= 0) return true;
    folder_ = ::open(native(folderPath_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder_ >= 0;
}

bool FileReplacement::fail() {
    // Only the first failure is kept; an errno of 0 is reported as EIO.
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    discard();
    return false;
}

void FileReplacement::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // temporary_ is cleared after a rename or a hand-off, so a committed target or a file the
    // caller now owns is never unlinked.
    if (!temporary_.isEmpty() && folder_ >= 0) ::unlinkat(folder_, native(temporary_).constData(), 0);
    temporary_.clear();
}

bool FileReplacement::open() {
    if (error_ != 0 || fd_ >= 0) return false;
    if (!openFolder()) return fail();
    // O_EXCL makes a name already taken fail with EEXIST, and a new random name is tried, up to
    // 100 times; O_NOFOLLOW refuses a link placed at that name.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const QString name = temporaryNameFor(name_);
        // 0666 lets the umask decide for a new file, as any program's new file.
        fd_ = ::openat(folder_, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) temporary_ = name;
        else if (errno != EEXIST) return fail();
    }
    if (fd_ < 0) return fail();
    struct stat existing {};
    std::optional<mode_t> mode = mode_;
    // With no mode given, a regular target's permission bits are copied; a missing target, or one
    // that is a link, keeps the umask default.
    if (!mode && ::fstatat(folder_, native(name_).constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;
    // fchmod is not reduced by the umask, so a given mode is applied exactly.
    if (mode && ::fchmod(fd_, *mode) != 0) return fail();
    return true;
}

bool FileReplacement::write(const char* data, qint64 size) {
    if (error_ != 0 || fd_ < 0) return false;
    while (size > 0) {
        // Short writes are carried on: for 10 bytes a write of 6 advances data by 6 and the loop
        // writes the last 4.
        const ssize_t written = ::write(fd_, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        // A write that makes no progress would loop forever, so it fails as EIO.
        if (written == 0) {
            errno = EIO;
            return fail();
        }
        data += written;
        size -= written;
    }
    return true;
}

bool FileReplacement::close() {
    // A second close, such as the one inside commit after an earlier close, reports whether all
    // went well without closing again.
    if (closed_) return error_ == 0;
    if (error_ != 0 || fd_ < 0) return false;
    if (sync_ == Sync::Now && ::fdatasync(fd_) != 0) return fail();
    const int fd = fd_;
    // fd_ is cleared before closing, so a failed close is not closed a second time by discard.
    fd_ = -1;
    // EINTR from close is taken as closed.
    if (::close(fd) != 0 && errno != EINTR) return fail();
    closed_ = true;
    return true;
}

bool FileReplacement::commit(bool replaceExisting) {
    if (!close()) return false;
    const QByteArray from = native(temporary_), to = native(name_);
    // With RENAME_NOREPLACE an existing target makes the rename fail inside the kernel, with no
    // gap between check and rename; on failure fail unlinks the temporary.
    if (::renameat2(folder_, from.constData(), folder_, to.constData(), replaceExisting ? 0 : RENAME_NOREPLACE) != 0)
        return fail();
    // The temporary's name no longer exists, and clearing it keeps discard from unlinking that
    // name later.
    temporary_.clear();
    // The rename is done; a folder that cannot be synced leaves it as durable as the file system makes it.
    if (sync_ == Sync::Now) ::fsync(folder_);
    return true;
}

QString FileReplacement::takeTemporary() {
    // Only a temporary closed without error is handed off.
    if (!closed_) return {};
    // folderPath_ is empty for the open-folder form, so that form yields the bare name.
    QString taken = temporary_.isEmpty() ? QString() : folderPath_ + temporary_;
    temporary_.clear();
    return taken;
}

}  // namespace platform

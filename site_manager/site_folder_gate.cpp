#include "site_manager/site_folder_gate.h"

#include "platform/file_ops.h"
#include "site_manager/site_paths.h"

#include <QFile>
#include <QList>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

FileIdentity identityOfStat(const struct stat& info) { return FileIdentity{info.st_dev, info.st_ino}; }

std::optional<FileIdentity> identityOfOpen(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return identityOfStat(info);
}

// What the folder asked for is before the owners are asked: the nearest part of its path that is
// there, by its real path and identity, and the names below that still to be made.
struct Taken {
    QByteArray path;  // native, no trailing "/" (but "/" itself)
    bool exists = false;
    QByteArray realPath;  // of the nearest existing folder
    FileIdentity identity;
    QList<QByteArray> missing;  // outermost first
};

Taken take(const QByteArray& path) {
    Taken taken;
    taken.path = path;
    QByteArray existing = path;
    struct stat info {};
    while (::stat(existing.constData(), &info) != 0 && existing.size() > 1) {
        const qsizetype slash = existing.lastIndexOf('/');
        taken.missing.prepend(existing.mid(slash + 1));
        existing.truncate(qMax<qsizetype>(slash, 1));
    }
    if (!S_ISDIR(info.st_mode)) return taken;  // a file, or nothing readable at all
    taken.exists = taken.missing.isEmpty();
    taken.realPath = realPathOf(existing);
    taken.identity = identityOfStat(info);
    return taken;
}

// Opens a path below an open folder with no link, no mount and no ".." on the way.
int openBeneath(int folder, const QByteArray& path, int flags, mode_t mode = 0) {
    struct open_how how {};
    how.flags = quint64(flags | O_NOFOLLOW | O_CLOEXEC);
    how.mode = flags & (O_CREAT | O_TMPFILE) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    return int(::syscall(SYS_openat2, folder, path.constData(), &how, sizeof how));  // glibc has no wrapper
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Opens the folder taken by its real path, with no link on the way, and checks that it is the
// one taken. -1 with why set when not.
int openTaken(const Taken& taken, SiteFolderGate::Refusal::Why& why) {
    const int fd = taken.realPath.isEmpty() ? -1 : platform::openFolderWithoutLinks(taken.realPath);
    if (fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? SiteFolderGate::Refusal::Changed
                                                                    : SiteFolderGate::Refusal::CannotOpen;
        return -1;
    }
    if (identityOfOpen(fd) != taken.identity) {
        ::close(fd);
        why = SiteFolderGate::Refusal::Changed;
        return -1;
    }
    return fd;
}

}  // namespace

QString SiteFolderGate::Refusal::overwriteText(const QString& action, const QString& outcome) const {
    if (!owner) return QString();
    return action + " would overwrite the files of " + describeOwner(*owner) + " in " + owner->folder + "!  " + outcome;
}

SiteFolderGate::Opening SiteFolderGate::open(const FolderOwners& owners, const QString& siteKey, qint64 rotation,
                                             FolderRole role, const QString& folder, Use use) {
    Opening opening;
    Refusal& refusal = opening.refusal;
    const QString onDisk = fixpath(folder, true);
    const QByteArray path = native(onDisk.size() > 1 ? onDisk.chopped(1) : onDisk);
    // Taken before the owners judge it, so that what is opened can be held to what was judged.
    const Taken taken = path.startsWith('/') ? take(path) : Taken{};
    struct stat link {};
    const bool isLink = use == Use::Delete && ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode);

    // The one owner question, asked as the use needs it.
    if (use == Use::Delete) {
        refusal.reason = owners.whyFolderMustStay(folder, siteKey, rotation);
        if (!refusal.reason.isEmpty()) {
            refusal.why = Refusal::MustStay;
            return opening;
        }
    } else {
        refusal.owner = role == FolderRole::LiveDirectory ? owners.otherOwnerWrittenInto({path}, siteKey)
                                                          : owners.otherOwnerOfSiteFiles(onDisk, siteKey);
        if (!refusal.owner && use == Use::NewRotation) refusal.owner = owners.ownLiveDirectoryMetBy(onDisk, siteKey);
        if (refusal.owner) {
            refusal.why = Refusal::OtherOwner;
            return opening;
        }
    }

    SiteFolderGate gate;
    gate.role_ = role;
    gate.siteKey_ = siteKey;
    gate.rotation_ = rotation;
    gate.folder_ = onDisk;
    // Nothing to open: no folder there (or only a file), or no absolute path; the root is no
    // site's folder.
    const bool makes = use == Use::Make || use == Use::NewRotation;
    if (!path.startsWith('/') || path == "/")
        refusal.why = Refusal::Missing;
    else if (makes && taken.realPath.isEmpty())
        refusal.why = Refusal::CannotMake;
    else if (!makes && !taken.exists && !isLink)
        refusal.why = Refusal::Missing;
    if (refusal.why != Refusal::None) return opening;

    if (use == Use::Delete) {
        // The folder goes through its parent, which is opened as the folder is; a link there is
        // removed, never followed.
        const QByteArray parentReal = realPathOf(parentOf(path));
        gate.name_ = path.mid(path.lastIndexOf('/') + 1);
        gate.parent_ = parentReal.isEmpty() ? -1 : platform::openFolderWithoutLinks(parentReal);
        if (gate.parent_ < 0) {
            refusal.why = Refusal::Changed;
            return opening;
        }
        struct stat now {};
        if (::fstatat(gate.parent_, gate.name_.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            refusal.why = Refusal::Changed;
            return opening;
        }
        if (isLink) {
            if (!S_ISLNK(now.st_mode) || identityOfStat(now) != identityOfStat(link)) {
                refusal.why = Refusal::Changed;
                return opening;
            }
            gate.identity_ = identityOfStat(link);
        } else {
            gate.fd_ = ::openat(gate.parent_, gate.name_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (gate.fd_ < 0 || identityOfOpen(gate.fd_) != taken.identity) {
                refusal.why = Refusal::Changed;
                return opening;
            }
            gate.identity_ = taken.identity;
        }
        opening.gate.emplace(std::move(gate));
        return opening;
    }

    Refusal::Why why = Refusal::None;
    int fd = openTaken(taken, why);
    if (fd < 0) {
        refusal.why = why;
        return opening;
    }
    // Missing folders are made, each in its open parent; on a failure those made go again, and
    // what was there keeps everything.
    QList<int> opened{fd};
    QList<QByteArray> made;
    for (const QByteArray& name : taken.missing) {
        if (::mkdirat(fd, name.constData(), 0777) != 0) {
            why = errno == EEXIST ? Refusal::Changed : Refusal::CannotMake;  // EEXIST: it appeared meanwhile
            break;
        }
        made << name;
        fd = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = Refusal::Changed;
            break;
        }
        opened << fd;
    }
    if (why != Refusal::None) {
        for (qsizetype i = made.size() - 1; i >= 0; --i) ::unlinkat(opened[i], made[i].constData(), AT_REMOVEDIR);
        for (const int open : opened) ::close(open);
        refusal.why = why;
        return opening;
    }
    // The folder that stood there is kept open for removeMadeFolders; the ones between are not needed.
    if (!made.isEmpty()) {
        gate.made_ = made;
        gate.madeIn_ = opened.takeFirst();
    }
    opened.removeLast();
    for (const int open : opened) ::close(open);
    gate.fd_ = fd;
    gate.identity_ = *identityOfOpen(fd);
    opening.gate.emplace(std::move(gate));
    return opening;
}

SiteFolderGate::SiteFolderGate(SiteFolderGate&& other) noexcept { *this = std::move(other); }

SiteFolderGate& SiteFolderGate::operator=(SiteFolderGate&& other) noexcept {
    if (this == &other) return *this;
    release();
    role_ = other.role_;
    siteKey_ = std::move(other.siteKey_);
    rotation_ = other.rotation_;
    folder_ = std::move(other.folder_);
    identity_ = other.identity_;
    fd_ = std::exchange(other.fd_, -1);
    parent_ = std::exchange(other.parent_, -1);
    name_ = std::move(other.name_);
    made_ = std::move(other.made_);
    madeIn_ = std::exchange(other.madeIn_, -1);
    return *this;
}

SiteFolderGate::~SiteFolderGate() { release(); }

void SiteFolderGate::release() {
    if (fd_ >= 0) ::close(fd_);
    if (parent_ >= 0) ::close(parent_);
    if (madeIn_ >= 0) ::close(madeIn_);
    fd_ = parent_ = madeIn_ = -1;
}

SiteFolderGate::Place::Place(Place&& other) noexcept
    : folder(std::exchange(other.folder, -1)), name(std::move(other.name)), owned(std::exchange(other.owned, -1)) {}

SiteFolderGate::Place::~Place() {
    if (owned >= 0) ::close(owned);
}

int SiteFolderGate::openBelow(const QString& relative, int flags, mode_t mode) const {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    return openBeneath(fd_, native(relative), flags, mode);
}

SiteFolderGate::Place SiteFolderGate::placeOf(const QString& relative) const {
    Place place;
    const qsizetype slash = relative.lastIndexOf('/');
    place.name = native(relative.mid(slash + 1));
    if (place.name == "." || place.name == "..") place.name.clear();
    if (slash < 0) {
        place.folder = fd_;
    } else {
        place.owned = openBelow(relative.left(slash), O_RDONLY | O_DIRECTORY);
        place.folder = place.owned;
    }
    if (place.folder < 0 && errno == 0) errno = EBADF;
    if (place.name.isEmpty()) errno = EINVAL;
    return place;
}

std::optional<struct stat> SiteFolderGate::entry(const QString& relative) const {
    const Place place = placeOf(relative);
    struct stat info {};
    if (!place.valid() || ::fstatat(place.folder, place.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

bool SiteFolderGate::holdsFile(const QString& relative) const {
    const auto info = entry(relative);
    return info && S_ISREG(info->st_mode);
}

bool SiteFolderGate::holdsFolder(const QString& relative) const {
    const auto info = entry(relative);
    return info && S_ISDIR(info->st_mode);
}

QStringList SiteFolderGate::entryNames(const QString& relative) const {
    QStringList names;
    const int fd = relative.isEmpty() ? (fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0))
                                      : openBelow(relative, O_RDONLY | O_DIRECTORY);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return names;
    }
    ::rewinddir(dir);  // a duplicate shares its position with the gate's own descriptor
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << QFile::decodeName(name);
    }
    ::closedir(dir);
    return names;
}

std::unique_ptr<platform::FileReplacement> SiteFolderGate::replacement(const QString& relative,
                                                                       platform::FileReplacement::Sync sync,
                                                                       std::optional<mode_t> mode) const {
    const Place place = placeOf(relative);
    // A place that cannot be reached gives a replacement that fails when it is opened.
    return std::make_unique<platform::FileReplacement>(place.valid() ? place.folder : -1, QFile::decodeName(place.name),
                                                       sync, mode);
}

bool SiteFolderGate::writeFile(const QString& relative, const QByteArray& data) const {
    const auto out = replacement(relative);
    return out->open() && out->write(data) && out->commit();
}

bool SiteFolderGate::copyFile(const QString& source, const QString& relative, bool failIfExists) const {
    const Place place = placeOf(relative);
    return place.valid() && platform::copyFile(source, place.folder, QFile::decodeName(place.name), failIfExists);
}

namespace {

// A temporary's name in the folder of relative, as a path below the gate's folder.
QString besides(const QString& relative, const QString& temporary) {
    if (temporary.isEmpty()) return QString();
    const qsizetype slash = relative.lastIndexOf('/');
    return slash < 0 ? temporary : relative.left(slash + 1) + temporary;
}

}  // namespace

QString SiteFolderGate::copyToTemporary(const QString& source, const QString& relative) const {
    const Place place = placeOf(relative);
    if (!place.valid()) return QString();
    return besides(relative, platform::copyToTemporaryBeside(source, place.folder, QFile::decodeName(place.name)));
}

QString SiteFolderGate::writeTemporary(const QByteArray& data, const QString& relative,
                                       std::optional<mode_t> mode) const {
    const auto out = replacement(relative, platform::FileReplacement::Sync::Deferred, mode);
    if (!out->open() || !out->write(data) || !out->close()) return QString();
    return besides(relative, out->takeTemporary());
}

bool SiteFolderGate::rename(const QString& from, const QString& to, bool replaceExisting) const {
    const Place source = placeOf(from), target = placeOf(to);
    return source.valid() && target.valid() &&
           ::renameat2(source.folder, source.name.constData(), target.folder, target.name.constData(),
                       replaceExisting ? 0 : RENAME_NOREPLACE) == 0;
}

bool SiteFolderGate::removeFile(const QString& relative) const {
    const Place place = placeOf(relative);
    return place.valid() && ::unlinkat(place.folder, place.name.constData(), 0) == 0;
}

bool SiteFolderGate::makeFolder(const QString& relative, mode_t mode) const {
    const Place place = placeOf(relative);
    return place.valid() && ::mkdirat(place.folder, place.name.constData(), mode) == 0;
}

bool SiteFolderGate::removeFolder(const QString& relative) const {
    const Place place = placeOf(relative);
    return place.valid() && ::unlinkat(place.folder, place.name.constData(), AT_REMOVEDIR) == 0;
}

bool SiteFolderGate::isReadOnly(const QString& relative) const {
    const auto info = entry(relative);
    return info && !(info->st_mode & S_IWUSR);
}

bool SiteFolderGate::setReadOnly(const QString& relative, bool readOnly) const {
    const Place place = placeOf(relative);
    struct stat info {};
    if (!place.valid() || ::fstatat(place.folder, place.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const mode_t mode = readOnly ? info.st_mode & ~S_IWUSR : info.st_mode | S_IWUSR;
    // A link is never followed: its mode cannot be changed, and the file it leads to is not this folder's.
    return ::fchmodat(place.folder, place.name.constData(), mode & 07777, AT_SYMLINK_NOFOLLOW) == 0;
}

platform::TreeDeletion SiteFolderGate::deleteTree(const QString& relative) const {
    const Place place = placeOf(relative);
    if (!place.valid()) {
        platform::TreeDeletion refused;
        refused.found = true;
        refused.failures << pathOf(relative);
        return refused;
    }
    return platform::deleteTree(place.folder, QFile::decodeName(place.name), pathOf(relative));
}

platform::TreeDeletion SiteFolderGate::deleteFolder() {
    const QString path = folder_.size() > 1 ? folder_.chopped(1) : folder_;
    if (fd_ >= 0) return platform::deleteOpenTree(parent_, QFile::decodeName(name_), fd_, path);
    platform::TreeDeletion deletion;
    deletion.found = true;
    // A link stands there: it goes, as long as it is still the link that was judged.
    struct stat now {};
    const bool same = parent_ >= 0 && ::fstatat(parent_, name_.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(now.st_mode) && identityOfStat(now) == identity_;
    if (!same || ::unlinkat(parent_, name_.constData(), 0) != 0) deletion.failures << path;
    return deletion;
}

void SiteFolderGate::removeMadeFolders() {
    if (madeIn_ < 0) return;
    // Each one is found from the one that stood there, without following a link on the way.
    while (!made_.isEmpty()) {
        const QByteArray inner = made_.join('/');
        const qsizetype slash = inner.lastIndexOf('/');
        const int parent = slash < 0 ? madeIn_ : openBeneath(madeIn_, inner.left(slash), O_RDONLY | O_DIRECTORY);
        if (parent >= 0) ::unlinkat(parent, made_.last().constData(), AT_REMOVEDIR);
        if (parent >= 0 && parent != madeIn_) ::close(parent);
        made_.removeLast();
    }
    ::close(madeIn_);
    madeIn_ = -1;
}

bool SiteFolderGate::syncFileSystem() const { return fd_ >= 0 && ::syncfs(fd_) == 0; }

void SiteFolderGate::syncFolder() const {
    // The renames are done; a folder that cannot be synced leaves them as durable as its file system makes them.
    if (fd_ >= 0) ::fsync(fd_);
}

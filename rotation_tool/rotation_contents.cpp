#include "rotation_tool/rotation_contents.h"

#include "platform/file_replacement.h"
#include "site_manager/builder/support_files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace rotation_tool {

namespace {

const QByteArray kThumbs = "thumbs";

// Neither a temporary file of an unfinished build nor one of this program's own.
bool isGalleryFile(const QByteArray& fileName) {
    return !platform::isReplacementTemporaryName(QFile::decodeName(fileName)) && !isOwnTemporaryName(fileName);
}

// Where a link leads, as it is written.
QByteArray linkTarget(const QByteArray& path) {
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    return length < 0 ? QByteArray() : target.left(length);
}

QByteArray folderOf(const QByteArray& path) { return path.left(path.lastIndexOf('/')); }

// The folder a file of that real path lies in; the root is "/".
QByteArray realFolderOf(const QByteArray& realPath) {
    const QByteArray folder = folderOf(realPath);
    return folder.isEmpty() ? QByteArray("/") : folder;
}

class Contents {
public:
    Contents(const RotationSource& source, const QByteArray& live, const FolderOwners& owners)
        : source_(source), live_(live), owners_(owners) {}

    void add(const QByteArray& relative, RotationPass pass) {
        if (taken_.contains(relative)) return;
        taken_.insert(relative);
        FileCopy copy{source_.directory + relative, live_ + relative, pass};
        copy.goesLiveLast = pass == kPagePass && relative == source_.firstPage;
        check(copy);
    }

    void addTopLevel(const DirectoryEntries& entries) {
        for (const QList<QByteArray>* names : {&entries.files, &entries.others})
            for (const QByteArray& name : *names)
                if (isGalleryFile(name)) add(name, isPageFileName(name) ? kPagePass : kFilePass);
    }

    void addThumbnails() {
        const QByteArray folder = source_.directory + kThumbs + "/";
        if (!identityOf(folder)) return;
        bool listed = false;
        QList<QByteArray> others;
        QList<QByteArray> names = regularFileNames(folder, &listed, &others);
        if (!listed) {
            result.unreadable << folder;
            return;
        }
        // A "thumbs" that leads into another rotation or the live directory: each file is named.
        for (const QList<QByteArray>* entries : {&names, &others})
            for (const QByteArray& name : *entries)
                if (isGalleryFile(name)) add(kThumbs + "/" + name, kThumbnailPass);
    }

    // True when the rotation has a sub-folder whose files a page could refer to and that is not
    // published whole (the thumbnails' folder is, unless it has folders of its own): only then are
    // its pages read. Folders of other rotations and the live directory count, so that a page
    // reaching into one of them is told.
    bool hasSubFoldersToRead() const {
        bool listed = false;
        for (const QByteArray& name : subdirectoryNames(source_.directory, &listed)) {
            bool thumbsListed = false;
            if (name != kThumbs || !subdirectoryNames(source_.directory + name, &thumbsListed).isEmpty()) return true;
        }
        return !listed;  // when it cannot be listed, the pages tell
    }

    void addReferencesOf(const QByteArray& page) {
        const QByteArray& source = source_.directory;
        for (QByteArray relative : pageSubFolderReferences(source + page)) {
            struct stat info {};
            const QByteArray path = source + relative;
            if (::stat(path.constData(), &info) == 0) {
                if (S_ISDIR(info.st_mode)) continue;
            } else if (::lstat(path.constData(), &info) != 0) {
                // Not there by this name: found as the build finds support files, without regard to
                // letter case. A link there that leads nowhere is a stray of its own.
                const QString found = findFileIgnoringCase(QFile::decodeName(source), QFile::decodeName(relative));
                if (found.isEmpty()) continue;
                relative = QFile::encodeName(QDir(QFile::decodeName(source)).relativeFilePath(found));
            }
            const QByteArray name = relative.mid(relative.lastIndexOf('/') + 1);
            if (!isGalleryFile(name)) continue;
            add(relative, relative.startsWith(kThumbs + "/") ? kThumbnailPass
                          : isPageFileName(name)             ? kPagePass
                                                             : kFilePass);
        }
    }

    // Judges the folders of every file taken, all at once, and sorts the files into copies and
    // strays, in the order they were taken.
    void judge() {
        QList<QByteArray> folders;
        QHash<QByteArray, qsizetype> folderIndex;
        for (const Candidate& candidate : candidates_) {
            if (candidate.realPath.isEmpty() || candidate.stray) continue;
            const QByteArray folder = realFolderOf(candidate.realPath);
            if (!folderIndex.contains(folder)) {
                folderIndex.insert(folder, folders.size());
                folders << folder;
            }
        }
        const QList<FolderOwners::PublishedFolder> verdicts =
            owners_.publishedFolders(folders, source_.directory, source_.siteKey);
        for (Candidate& candidate : candidates_) {
            FileCopy& copy = candidate.copy;
            if (candidate.stray) {
                result.strays.append(*candidate.stray);
                continue;
            }
            if (candidate.realPath.isEmpty()) {
                result.copies.append(copy);
                continue;
            }
            const FolderOwners::PublishedFolder& folder = verdicts[folderIndex.value(realFolderOf(candidate.realPath))];
            if (const std::optional<StrayFile> stray = strayFrom(folder, copy.source, candidate.realPath)) {
                result.strays.append(*stray);
                continue;
            }
            if (!S_ISREG(candidate.info.st_mode)) {
                result.strays.append({copy.source, candidate.realPath, StrayFile::NotARegularFile});
                continue;
            }
            copy.checkedPath = candidate.realPath;
            copy.checkedIdentity = FileIdentity{candidate.info.st_dev, candidate.info.st_ino};
            copy.checkedSize = candidate.info.st_size;
            copy.checkedModified = candidate.info.st_mtim;
            result.copies.append(copy);
        }
        candidates_.clear();
    }

    RotationContents result;

private:
    // A file taken, with what its check found: the path with every link resolved and what the file
    // was then, or a stray already.
    struct Candidate {
        FileCopy copy;
        QByteArray realPath;  // empty: not looked at, left to the copy without an identity
        struct stat info {};
        std::optional<StrayFile> stray;
    };

    // Looks at the file once. A file that cannot be looked at any more is left to the copy without
    // an identity: the copy never opens it and names it as a file that could not be copied, as it
    // does a file that vanished.
    void check(FileCopy& copy) {
        const QByteArray& path = copy.source;
        copy.checkedPath = path;
        Candidate candidate{copy, {}, {}, {}};
        struct stat& info = candidate.info;
        if (::lstat(path.constData(), &info) != 0) {
            candidates_.append(candidate);
            return;
        }
        if (S_ISLNK(info.st_mode)) {
            const QByteArray realPath = realPathOf(path);
            if (realPath.isEmpty())
                candidate.stray = StrayFile{path, linkTarget(path), StrayFile::DanglingLink};
            else if (::stat(realPath.constData(), &info) == 0)
                candidate.realPath = realPath;
        } else {
            // Most files are no links: their folder's real path, found once, tells.
            const QByteArray given = folderOf(path);
            auto folder = realFolders_.constFind(given);
            if (folder == realFolders_.constEnd()) folder = realFolders_.insert(given, realPathOf(given));
            if (!folder->isEmpty()) candidate.realPath = *folder + path.mid(path.lastIndexOf('/'));
        }
        candidates_.append(candidate);
    }

    // The stray a file is, by where owners find its folder to lie; nothing when it may go live.
    std::optional<StrayFile> strayFrom(const FolderOwners::PublishedFolder& folder, const QByteArray& path,
                                       const QByteArray& realPath) const {
        if (folder.insideRotation && !folder.owner) return std::nullopt;
        const QByteArray shownAt = folder.shownAt.endsWith('/') ? folder.shownAt.chopped(1) : folder.shownAt;
        StrayFile stray{path, shownAt + realPath.mid(realPath.lastIndexOf('/')), StrayFile::OutsideRotation};
        if (!folder.owner) return stray;
        if (folder.owner->siteKey.compare(source_.siteKey, Qt::CaseInsensitive) == 0) {
            stray.why = folder.owner->role == FolderRole::LiveDirectory ? StrayFile::InLiveDirectory
                                                                        : StrayFile::InOtherRotation;
        } else if (folder.insideRotation) {
            // Out of the rotation a file is simply outside it, as one a link leads to elsewhere is.
            stray.why = StrayFile::InOthersFolder;
            stray.owner = folder.owner;
        }
        return stray;
    }

    RotationSource source_;
    QByteArray live_;
    const FolderOwners& owners_;
    QList<Candidate> candidates_;
    QSet<QByteArray> taken_;
    QHash<QByteArray, QByteArray> realFolders_;  // by the folder's path as given
};
}  // namespace

RotationContents rotationContents(const RotationSource& source, const QByteArray& live,
                                  const DirectoryEntries& topLevel, const FolderOwners& owners) {
    Contents contents(source, live, owners);
    contents.addTopLevel(topLevel);
    contents.addThumbnails();
    if (contents.hasSubFoldersToRead())
        for (const QByteArray& name : topLevel.files)
            if (isPageFileName(name) && isGalleryFile(name)) contents.addReferencesOf(name);
    contents.judge();
    std::stable_sort(contents.result.copies.begin(), contents.result.copies.end(),
                     [](const FileCopy& a, const FileCopy& b) {
                         return a.pass != b.pass ? a.pass < b.pass : a.goesLiveLast < b.goesLiveLast;
                     });
    return contents.result;
}

QList<QByteArray> foldersWrittenInto(const QList<FileCopy>& copies) {
    QList<QByteArray> folders;
    QSet<QByteArray> seen;
    for (const FileCopy& copy : copies) {
        const QByteArray folder = copy.target.left(copy.target.lastIndexOf('/') + 1);
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders << folder;
        }
    }
    return folders;
}

}  // namespace rotation_tool

#pragma once
// What of a built rotation goes live, and in which order: the files of the rotation directory
// itself, those of its "thumbs" folder, and the files of other sub-folders that its pages refer to
// (their stylesheets and images), at the same place below the live directory. Nothing else of a
// sub-folder goes live: a rotation directory may be the site directory, holding the site's other
// rotations and the user's own folders beside the gallery.
#include "rotation_tool/rotation_files.h"
#include "site_manager/folder_owners.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace rotation_tool {

// The passes in which a rotation's files go live: thumbnails, then every other file that is not a
// page, then the pages, so that no live page ever points at a file that is not there yet.
enum RotationPass { kThumbnailPass = 0, kFilePass = 1, kPagePass = 2 };

// A file of the rotation that stays out, and why: it is, or lies in, a symbolic link or a mount that
// leads out of the rotation directory or nowhere, or into a folder of another owner, or it is no
// regular file.
struct StrayFile {
    enum Why { OutsideRotation, InLiveDirectory, InOtherRotation, InOthersFolder, DanglingLink, NotARegularFile };
    QByteArray path;      // as the rotation names it (native)
    QByteArray realPath;  // every link and mount resolved; for a link that leads nowhere, where it leads
    Why why;
    std::optional<OwnedFolder> owner = {};  // InOthersFolder: whose folder it lies in
};

// The entries of a directory: its regular files (links to them included) and the entries that
// are neither regular files nor directories, by their names as stored.
struct DirectoryEntries {
    QList<QByteArray> files;
    QList<QByteArray> others;
};

struct RotationContents {
    QList<FileCopy> copies;  // by pass, each with the real path and identity it was checked with
    // Sub-folders of the rotation that could not be listed (native paths).
    QList<QByteArray> unreadable;
    // Files left out because they do not really lie in the rotation or are no regular files.
    QList<StrayFile> strays;
};

// The rotation of a site that goes live, and where.
struct RotationSource {
    QByteArray directory;  // native, with a trailing "/"
    QByteArray firstPage;  // the site's first page, by its name in the directory: it goes live last
    QString siteKey;
};

// The copies of a rotation directory into the live directory (native, with a trailing "/"). The
// entries of the rotation directory itself are given (as the window lists them). A file goes live
// only from a folder that owners judge to lie really in this rotation, every link and mount
// followed, and in no folder of another owner there (the live directory, another rotation of the
// site, another site's folder, the data directory or a folder the programs ship), whatever path a
// page gives; and only a regular file. Each other one is a stray.
RotationContents rotationContents(const RotationSource& source, const QByteArray& live,
                                  const DirectoryEntries& topLevel, const FolderOwners& owners);

// The folders the copies write into: each target's directory, each once.
QList<QByteArray> foldersWrittenInto(const QList<FileCopy>& copies);

}  // namespace rotation_tool

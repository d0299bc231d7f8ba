#pragma once
// The one way into a site's folders. A gate is opened for one folder of one site (its site
// folder, a rotation folder, a rotation's thumbs or its live directory) and for what is to be done
// there. Opening asks FolderOwners once whether the site may do that in the folder; it then opens
// the folder itself, one name at a time from the root without following a link, and makes sure
// the folder opened is the one judged (device and inode). From then on every entry is created,
// replaced, renamed and removed relative to that open folder, and a path below it is opened with
// no link, no mount and no ".." on the way: a link or mount swapped in after the check ends the
// write instead of leading it into another owner's folder. An action that holds no gate for a
// folder has no way to write there.
#include "platform/file_replacement.h"
#include "platform/tree_delete.h"
#include "site_manager/folder_owners.h"
#include "site_manager/rotation_folders.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <sys/stat.h>

class SiteFolderGate {
public:
    enum class Use {
        Write,        // entries are made, replaced, renamed and removed in the folder
        Make,         // as Write; the folder and its missing parents are made first
        NewRotation,  // as Make, for a new rotation, which must not meet the site's own live directory
        Delete,       // the folder goes with everything in it (deleteFolder)
    };

    struct Refusal {
        enum Why {
            None,
            OtherOwner,  // writing there would overwrite owner's files
            MustStay,    // the folder must not be deleted: reason
            Missing,     // there is no folder there (nothing to delete, nothing to write into)
            CannotMake,  // a missing folder could not be made
            Changed,     // the folder opened is not the one judged: swapped or moved meanwhile
            CannotOpen,  // it is the folder judged, but it cannot be opened
        } why = None;
        std::optional<OwnedFolder> owner;  // OtherOwner
        QString reason;                    // MustStay: "is used by the site, Garden, as its live directory", ...
        // The owner texts: "<action> would overwrite the files of <owner> in <folder>!  <outcome>".
        QString overwriteText(const QString& action, const QString& outcome) const;
    };

    struct Opening;  // below: a gate, or why there is none

    // folder is read through storedPathOnDisk. rotation: the rotation of a rotation folder or its
    // thumbs, the rotation deleted with its folder; 0 for the site folder and the live directory.
    static Opening open(const FolderOwners& owners, const QString& siteKey, qint64 rotation, FolderRole role,
                        const QString& folder, Use use = Use::Write);

    SiteFolderGate(SiteFolderGate&& other) noexcept;
    SiteFolderGate& operator=(SiteFolderGate&& other) noexcept;
    SiteFolderGate(const SiteFolderGate&) = delete;
    SiteFolderGate& operator=(const SiteFolderGate&) = delete;
    ~SiteFolderGate();

    FolderRole role() const { return role_; }
    const QString& siteKey() const { return siteKey_; }
    qint64 rotation() const { return rotation_; }
    // The folder on disk as it was asked for, with a trailing "/": for messages, never to write by.
    const QString& folder() const { return folder_; }
    // The open folder (-1 for a Delete gate of a link, which has no folder of its own).
    int descriptor() const { return fd_; }
    FileIdentity identity() const { return identity_; }
    // The folder's path when relative (below it, "/" between names) is joined to it.
    QString pathOf(const QString& relative) const { return folder_ + relative; }

    // What stands at a path below the folder, the last name not followed; nothing when nothing
    // does or the way there holds a link or a mount.
    std::optional<struct stat> entry(const QString& relative) const;
    bool holdsFile(const QString& relative) const;  // a regular file
    bool holdsFolder(const QString& relative) const;
    // The names in the folder, or in a folder below it (no "." or ".."), read through the open
    // folder; empty when it cannot be read.
    QStringList entryNames(const QString& relative = QString()) const;
    // Opens a path below the folder (open(2) flags; O_NOFOLLOW is implied for the last name).
    // -1 with errno set, ELOOP or EXDEV when a link or a mount is on the way.
    int openBelow(const QString& relative, int flags, mode_t mode = 0) const;

    // A replacement of a file below the folder; open() fails when the way there holds a link or mount.
    std::unique_ptr<platform::FileReplacement> replacement(
        const QString& relative, platform::FileReplacement::Sync sync = platform::FileReplacement::Sync::Now,
        std::optional<mode_t> mode = {}) const;
    bool writeFile(const QString& relative, const QByteArray& data) const;
    // Copies source (any path; only read) to a file below the folder, whole or not at all.
    bool copyFile(const QString& source, const QString& relative, bool failIfExists = false) const;
    // Copies source to a closed temporary beside the file below the folder without waiting for
    // the disk; the temporary's path below the folder, empty when it could not be made.
    QString copyToTemporary(const QString& source, const QString& relative) const;
    // Writes data so; the temporary's path below the folder, empty on failure.
    QString writeTemporary(const QByteArray& data, const QString& relative, std::optional<mode_t> mode = {}) const;
    // Renames an entry below the folder to another below it; with replaceExisting false an
    // existing one makes it fail.
    bool rename(const QString& from, const QString& to, bool replaceExisting = true) const;
    bool removeFile(const QString& relative) const;  // a file or link, never a folder
    bool makeFolder(const QString& relative, mode_t mode = 0777) const;
    bool removeFolder(const QString& relative) const;  // an empty folder
    // Clears or sets the write permission of a file below the folder.
    bool setReadOnly(const QString& relative, bool readOnly) const;
    bool isReadOnly(const QString& relative) const;
    // Deletes an entry below the folder, a folder with everything in it (never across a mount).
    platform::TreeDeletion deleteTree(const QString& relative) const;
    // Delete gates: the folder itself with everything in it, through the open folder.
    platform::TreeDeletion deleteFolder();
    // Make and NewRotation gates: removes again the folders that opening made, deepest first,
    // where they are still empty (the action they were made for did not happen after all).
    void removeMadeFolders();
    // One sync of the file system that holds the folder; the folder's renames made durable.
    bool syncFileSystem() const;
    void syncFolder() const;

private:
    SiteFolderGate() = default;
    // The open folder and last name of a path below the folder; the descriptor is the gate's own
    // or one opened for the path (closed by the Place).
    struct Place {
        int folder = -1;
        QByteArray name;
        int owned = -1;
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        ~Place();
        bool valid() const { return folder >= 0 && !name.isEmpty(); }
    };
    Place placeOf(const QString& relative) const;
    void release();

    FolderRole role_ = FolderRole::RotationFolder;
    QString siteKey_;
    qint64 rotation_ = 0;
    QString folder_;
    FileIdentity identity_;
    int fd_ = -1;
    // Delete gates: the folder the folder lies in, and its name there.
    int parent_ = -1;
    QByteArray name_;
    // Make gates: the folders opening made, outermost first, each with its name in the one before
    // (the first in the folder that stood there); the descriptors of those parents.
    QList<QByteArray> made_;
    int madeIn_ = -1;
};

struct SiteFolderGate::Opening {
    std::optional<SiteFolderGate> gate;
    Refusal refusal;  // why there is no gate
};

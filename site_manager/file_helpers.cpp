/*
 * Creates, deletes and copies single files and folder paths for the site store, asking the user
 * before touching a read-only file and showing a warning box for each failure it reports. Removal
 * is the shared yes/no step: allowRemoval and allowRemovalIn clear a read-only flag only after the
 * user agrees, and the delete and copy helpers go on only when it returns Allowed. Declined is
 * kept apart from Failed so a No answer shows no error.
 */
#include "site_manager/file_helpers.h"

#include "platform/dialogs.h"
#include "platform/file_ops.h"
#include "site_manager/rotation_folders.h"
#include "site_manager/site_folder_gate.h"
#include "site_manager/site_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <exception>
#include <sys/stat.h>

// Each missing prefix is listed before any is made, outermost first: for "/a/b/c/" with only "/a/"
// present, "/a/b/" then "/a/b/c/" are created.
bool createDirectoryPath(const QString& path) {
    // The folders of the path as it is read, wherever the program stands; the root is never made.
    const QString full = fixpath(path, true);
    // An empty result or the bare "/" leaves nothing to create.
    if (full.size() <= 1) return false;
    QStringList missing;
    for (int i = 1; i < full.size(); ++i) {
        if (full[i] != '/') continue;
        const QString prefix = full.left(i + 1);
        if (!platform::directoryExists(prefix)) missing << prefix;
    }
    QStringList created;
    for (const QString& dir : missing) {
        if (!platform::createDirectory(dir)) {
            // Undoes only this call's folders, innermost first, so a failure leaves the disk as it
            // was found.
            for (auto it = created.crbegin(); it != created.crend(); ++it) platform::removeDirectory(*it);
            return false;
        }
        created << dir;
    }
    return true;
}

bool namesNoFolderToCreate(const QString& path) {
    static const QRegularExpression driveRoot("^\\s*[A-Za-z]:[\\\\/]?\\s*$");
    return fixpath(path, false).size() <= 1 || driveRoot.match(path).hasMatch();
}

bool createnewdirectory(const QString& path) {
    // Checked before creating so that a root gives false without a warning.
    if (namesNoFolderToCreate(path)) return false;
    if (createDirectoryPath(path)) return true;
    platform::showWarning("An error was encountered whilst trying to create the directory, " + path);
    return false;
}

bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const std::optional<FileIdentity> identity = identityOf(QFile::encodeName(a));
    // A path that cannot be identified, such as a missing file, never matches, because the first
    // optional must hold a value.
    return identity && identity == identityOf(QFile::encodeName(b));
}

Removal allowRemoval(const QString& fileName) {
    if (!platform::isReadOnly(fileName)) return Removal::Allowed;
    const QString question =
        QString("Are you sure you want to delete the file, %1?").arg(fileName) + "  This file is marked READ ONLY!";
    if (!platform::confirmYesNo(question)) return Removal::Declined;
    // The flag is cleared only after a Yes, so a declined question leaves the file untouched.
    if (!platform::setReadOnly(fileName, false)) {
        platform::showWarning("Error encountered resetting the read-only tag on the file, " + fileName);
        return Removal::Failed;
    }
    return Removal::Allowed;
}

Removal allowRemovalIn(const SiteFolderGate& gate, const QString& name) {
    if (!gate.isReadOnly(name)) return Removal::Allowed;
    const QString fileName = gate.pathOf(name);
    const QString question =
        QString("Are you sure you want to delete the file, %1?").arg(fileName) + "  This file is marked READ ONLY!";
    if (!platform::confirmYesNo(question)) return Removal::Declined;
    if (!gate.setReadOnly(name, false)) {
        platform::showWarning("Error encountered resetting the read-only tag on the file, " + fileName);
        return Removal::Failed;
    }
    return Removal::Allowed;
}

bool deleteFileIn(const SiteFolderGate& gate, const QString& name, bool overwriting) {
    const QString fileName = gate.pathOf(name);
    const auto entry = gate.entry(name);
    // A missing entry or a directory is reported but counts as deleted, so the caller carries on.
    if (!entry || S_ISDIR(entry->st_mode)) {
        platform::showWarning("Unable to locate the file, " + fileName);
        return true;
    }
    if (allowRemovalIn(gate, name) != Removal::Allowed) return false;
    if (!gate.removeFile(name)) {
        // Wording depends on overwriting: "overwriting" when replacing, else "deleting or
        // overwriting".
        platform::showWarning(QString("Lumenfold Pro encountered an error %1 the file, %2")
                                  .arg(overwriting ? "overwriting" : "deleting or overwriting", fileName));
        return false;
    }
    return true;
}

bool dodeletefile(const QString& fileName, bool overwriting) {
    try {
        if (!platform::fileExists(fileName)) {
            platform::showWarning("Unable to locate the file, " + fileName);
            return true;
        }
        if (allowRemoval(fileName) != Removal::Allowed) return false;
        if (!platform::deleteFile(fileName)) {
            platform::showWarning(QString("Lumenfold Pro encountered an error %1 the file, %2")
                                      .arg(overwriting ? "overwriting" : "deleting or overwriting", fileName));
            return false;
        }
        return true;
    } catch (const std::exception&) {
        platform::showWarning("Error during deletion");
        return false;
    }
}

CopyOutcome copyReplacing(const QString& source, const QString& destination, bool ask) {
    // Source and destination are one file, so there is nothing to copy.
    if (sameFile(source, destination)) return CopyOutcome::Copied;
    if (platform::fileExists(destination)) {
        // The overwrite question comes before the read-only question, and the read-only one is
        // asked even when ask is false.
        if (ask && !platform::confirmYesNo("A file already exists by the name of " + destination +
                                           ".  Are you sure you want to overwrite it?"))
            return CopyOutcome::Declined;
        const Removal removal = allowRemoval(destination);
        if (removal == Removal::Declined) return CopyOutcome::Declined;
        if (removal == Removal::Failed) return CopyOutcome::Failed;
    }
    return platform::copyFile(source, destination, false) ? CopyOutcome::Copied : CopyOutcome::Failed;
}

void docopyfile(const QString& source, const QString& destination, bool ask) {
    // Only Failed is reported; a Declined answer shows nothing.
    if (copyReplacing(source, destination, ask) == CopyOutcome::Failed)
        platform::showWarning("An error was encountered copying the file, " + source + "!");
}

namespace {

// The paths, no more than a handful of them named.
QString nameList(const QStringList& paths) {
    constexpr qsizetype named = 5;
    // Seven paths give the first five joined by commas and " and 2 more".
    if (paths.size() <= named) return paths.join(", ");
    return paths.first(named).join(", ") + QString(" and %1 more").arg(paths.size() - named);
}

// What a delete left behind, as the warning names it.
QString whatStayed(const platform::TreeDeletion& deletion) {
    QStringList parts;
    // One kept mount is named in the singular, several through nameList; failures follow, and the
    // parts are joined by "; ".
    if (deletion.mountsKept.size() == 1)
        parts << "a folder mounted inside it, " + deletion.mountsKept.first() + ", and everything in it were kept";
    else if (!deletion.mountsKept.isEmpty())
        parts << "the folders mounted inside it, " + nameList(deletion.mountsKept) +
                     ", and everything in them were kept";
    if (!deletion.failures.isEmpty()) parts << nameList(deletion.failures) + " could not be removed";
    return parts.join("; ");
}

}  // namespace

void deleteGatedFolder(SiteFolderGate& gate) {
    // The folder's trailing slash is dropped before its length is checked.
    const QString folder = gate.folder().chopped(1);
    // "/" becomes empty and "/a/" becomes "/a", both refused; "/tmp/" becomes "/tmp", four
    // characters, and goes ahead.
    if (folder.size() <= 3) return;  // the root, or a drive's worth of folders, is never deleted
    const platform::TreeDeletion deletion = gate.deleteFolder();
    // A folder that was not found, or was removed whole, shows no box.
    if (deletion.found && !deletion.whole())
        platform::showWarning("The directory, " + folder + ", could not be deleted whole: " + whatStayed(deletion) +
                              ".");
}

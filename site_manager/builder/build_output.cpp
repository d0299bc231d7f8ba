/*
 * Opens a build's rotation folder and its "thumbs" folder as gates after asking who owns them,
 * then sends every file the build writes into one of them, relative to the open folder.
 * BuildFolders::holding maps a path as the builder spells it to the gate whose path it begins
 * with. BuildStep keeps one batch of replacements per folder, made on that folder's first write,
 * and finish places thumbs before the rotation's pages. writeBuildFile without a step replaces one
 * file at once, and fileNamesIn and removeLeftoverTemporaries list and sweep a gate's entries that
 * are not folders.
 */
#include "site_manager/builder/build_output.h"

#include "platform/file_replacement.h"
#include "site_manager/builder/build_settings.h"
#include "site_manager/gated_replacements.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pages are served to everyone: new files are readable by all, replaced files keep their mode.
mode_t outputMode(const std::optional<struct stat>& existing) { return existing ? existing->st_mode & 07777 : 0644; }

}  // namespace

const SiteFolderGate* BuildFolders::holding(const QString& path, QString* relative) const {
    // Thumbs is checked first because thumbsPath begins with rotationPath: "/site/r/thumbs/a.jpg"
    // would otherwise match the rotation with relative "thumbs/a.jpg".
    if (thumbs && path.startsWith(thumbsPath)) {
        *relative = path.mid(thumbsPath.size());
        return &*thumbs;
    }
    if (!path.startsWith(rotationPath)) return nullptr;
    *relative = path.mid(rotationPath.size());
    return &rotation;
}

BuildFoldersOpening openBuildFolders(const BuildSettings& settings, const QString& siteKey, qint64 rotation,
                                     bool makeThumbs) {
    BuildFoldersOpening result;
    const QString pageDirectory = settings.pageDirectory();
    const QString thumbsPath = pageDirectory + "thumbs/";
    const FolderOwners owners = FolderOwners::read();
    const auto ownerText = [](const SiteFolderGate::Refusal& refusal, const QString& folder) {
        return refusal.overwriteText("Building the rotation in " + folder, "Nothing has been built.");
    };
    SiteFolderGate::Opening folder =
        SiteFolderGate::open(owners, siteKey, rotation, FolderRole::RotationFolder, pageDirectory);
    // Without a rotation gate the build always stops; only another owner gets the owner text, and
    // any other refusal gets the general write error.
    if (!folder.gate) {
        result.refusal << (folder.refusal.why == SiteFolderGate::Refusal::OtherOwner
                               ? ownerText(folder.refusal, pageDirectory)
                               : "Error encountered writing to the directory, " + pageDirectory +
                                     ".  Building will terminate!");
        return result;
    }
    // Every build sweeps thumbs, whatever the thumbs option says: it is asked for even when
    // nothing is written there.
    SiteFolderGate::Opening thumbs =
        SiteFolderGate::open(owners, siteKey, rotation, FolderRole::RotationThumbs, thumbsPath,
                             makeThumbs ? SiteFolderGate::Use::Make : SiteFolderGate::Use::Write);
    // Without makeThumbs, a thumbs folder that fails for any reason but another owner does not
    // stop the build, which goes on with no thumbs gate.
    if (!thumbs.gate && thumbs.refusal.why == SiteFolderGate::Refusal::OtherOwner) {
        result.refusal << ownerText(thumbs.refusal, thumbsPath);
        return result;
    }
    if (!thumbs.gate && makeThumbs) {
        // Two texts are queued, so the user sees two boxes in this order.
        result.refusal << "An error was encountered whilst trying to create the directory, " + thumbsPath
                       << "Error encountered creating the directory, " + thumbsPath + ".  Building will terminate!";
        return result;
    }
    // folder.gate was checked above, while thumbs.gate may be empty here.
    result.folders.emplace(BuildFolders{pageDirectory, thumbsPath, std::move(*folder.gate), std::move(thumbs.gate)});
    return result;
}

BuildStep::BuildStep(const BuildFolders& folders) : folders_(folders) {}

BuildStep::~BuildStep() = default;

bool BuildStep::write(const QByteArray& data, const QString& path) {
    QString relative;
    const SiteFolderGate* folder = folders_.holding(path, &relative);
    // An empty relative path names the folder itself rather than a file, so it is refused.
    if (!folder || relative.isEmpty()) return false;
    // A batch is made only on its folder's first write, so finish syncs only the folders that
    // received files.
    std::unique_ptr<GatedReplacements>& batch = folder == &folders_.rotation ? rotation_ : thumbs_;
    if (!batch) batch = std::make_unique<GatedReplacements>(*folder);
    // The mode is read from the entry now at the target, so a replaced file keeps its permission
    // bits.
    return batch->write(data, relative, outputMode(folder->entry(relative)));
}

QStringList BuildStep::finish() {
    QStringList failed;
    // Failures from both folders are collected; one folder failing does not stop the other from
    // being placed.
    for (std::unique_ptr<GatedReplacements>* batch : {&thumbs_, &rotation_})
        if (*batch) failed += (*batch)->finish();
    return failed;
}

bool writeBuildFile(const QString& path, const QByteArray& data, BuildStep* step) {
    // Waiting for the disk on every file would make a build crawl: a build step syncs once for all
    // its files. A single file reaches the disk before it replaces the old one.
    if (step) return step->write(data, path);
    struct stat existing {};
    // A failed stat counts as no file there, so the replacement gets mode 0644.
    const bool exists = ::stat(QFile::encodeName(path).constData(), &existing) == 0;
    platform::FileReplacement out(path, platform::FileReplacement::Sync::Now,
                                  outputMode(exists ? std::optional<struct stat>(existing) : std::nullopt));
    return out.open() && out.write(data) && out.commit();
}

std::optional<QStringList> fileNamesIn(const SiteFolderGate& folder) {
    QStringList names;
    // The folder's own descriptor keeps its place; the listing reads through a copy of it.
    const int listed =
        folder.descriptor() < 0 ? -1 : ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return std::nullopt;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return std::nullopt;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW a link is judged by its own type, so a link to a folder is
        // still listed; entries that cannot be stat-ed are skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        names << QFile::decodeName(name);
    }
    ::closedir(dir);
    return names;
}

void removeLeftoverTemporaries(const SiteFolderGate& folder) {
    // An unreadable folder gives no names, so nothing is removed; each name must also pass
    // holdsFile before removal.
    for (const QString& name : fileNamesIn(folder).value_or(QStringList()))
        if (platform::isReplacementTemporaryName(name) && folder.holdsFile(name)) folder.removeFile(name);
}

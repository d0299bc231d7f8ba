#pragma once
// Writing what a build makes (pages, thumbnails, buttons). A build writes only into the folders it
// opened once, after asking whose they are: the rotation folder and its "thumbs". Each file goes
// whole through a temporary file and a rename relative to the open folder, so a link or mount
// swapped in after the question ends the write instead of leading it elsewhere. A build step
// leaves its files in the step, which syncs once and only then replaces the step's targets.
#include "site_manager/site_folder_gate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class GatedReplacements;
struct BuildSettings;

// The folders of one build, each held open.
struct BuildFolders {
    QString rotationPath;  // the builder's spelling of each folder, with a trailing "/"
    QString thumbsPath;
    SiteFolderGate rotation;
    std::optional<SiteFolderGate> thumbs;  // none when there is no "thumbs" and the build makes none

    // The open folder a path the builder spells lies in, and the path relative to it; null when
    // the path lies in neither.
    const SiteFolderGate* holding(const QString& path, QString* relative) const;
};

struct BuildFoldersOpening {
    std::optional<BuildFolders> folders;
    QStringList refusal;  // the boxes' texts, in order, when there are none
};

// Opens the folders a build of the site's rotation writes into and sweeps; with makeThumbs the
// "thumbs" folder is made when missing. A folder of another owner gives the owner text.
BuildFoldersOpening openBuildFolders(const BuildSettings& settings, const QString& siteKey, qint64 rotation,
                                     bool makeThumbs);

// The files of one build step, each waiting whole under a temporary name beside its target.
class BuildStep {
public:
    explicit BuildStep(const BuildFolders& folders);
    ~BuildStep();
    BuildStep(const BuildStep&) = delete;
    BuildStep& operator=(const BuildStep&) = delete;

    // False when the file cannot be written whole, or path lies in neither folder.
    bool write(const QByteArray& data, const QString& path);
    // One sync for each folder written into, then every file goes to its target. The targets
    // that could not be replaced.
    QStringList finish();

private:
    const BuildFolders& folders_;
    std::unique_ptr<GatedReplacements> rotation_;
    std::unique_ptr<GatedReplacements> thumbs_;
};

// Writes data for path: left in step, which places it, or (no step: a file outside every site's
// folders, such as the editor's preview in the data directory) synced and renamed over path at
// once. False on any failure (the temporary file is removed and an existing file at path stays as
// it was).
bool writeBuildFile(const QString& path, const QByteArray& data, BuildStep* step = nullptr);

// The names in an open folder of the entries that are not folders; nothing when it cannot be read.
std::optional<QStringList> fileNamesIn(const SiteFolderGate& folder);

// Removes the temporary files that a build or copy which never finished left in the open folder
// (not below it), so that they are not published with the gallery. Links are left alone.
void removeLeftoverTemporaries(const SiteFolderGate& folder);

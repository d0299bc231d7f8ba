#include "site_manager/builder/thumbnail_files.h"

#include "components/file_list_box.h"
#include "site_manager/builder/build_output.h"
#include "site_manager/builder/page_names.h"
#include "site_manager/builder/thumbnail_sizing.h"
#include "site_manager/rotation_images.h"

#include <QSet>

QString builtThumbnailPath(const QString& rotationDirectory, const QString& imageName, bool useThumbsDirectory) {
    BuildSettings settings;
    settings.RotationDirectory = rotationDirectory;
    settings.UseThumbsDirectory = useThumbsDirectory;
    return thumbnailDirectory(settings) + ThumbnailFileName(imageName);
}

QStringList removeOrphanedThumbnails(const BuildSettings& settings, const BuildFolders& folders) {
    // An unreadable rotation would look empty and cost every thumbnail.
    const std::optional<QStringList> inRotation = fileNamesIn(folders.rotation);
    if (!folders.thumbs || !inRotation) return {};
    QSet<QString> expected;
    for (const QString& name : *inRotation) {
        // Any file that can be an image keeps its thumbnail, also one that is now a support file.
        if (!matchesFileMask(name, RotationImageMask)) continue;
        // With the lower-case option the build renames an image before it makes its thumbnail.
        expected.insert(ThumbnailFileName(name));
        expected.insert(ThumbnailFileName(ApplyLowercase(settings, name)));
    }
    QStringList failed;
    for (const QString& name : fileNamesIn(*folders.thumbs).value_or(QStringList())) {
        if (!name.endsWith(ThumbnailFileSuffix) || expected.contains(name)) continue;
        if (!folders.thumbs->removeFile(name)) failed << folders.thumbsPath + name;
    }
    return failed;
}

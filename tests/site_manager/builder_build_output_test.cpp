// Build output is written whole by rename: a reader never sees half a page, a replaced page keeps
// its mode, and a failed write leaves what was there.
#include "platform/file_ops.h"
#include "site_manager/builder/build_output.h"
#include "site_manager/builder/build_settings.h"
#include "site_manager/site_paths.h"
#include "tests/common/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempDataDir;

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(BuilderBuildOutput, FilesAreReplacedWholeByRenameKeepingTheirMode) {
    TempDataDir data;
    const QString fresh = data.file("out/Index.html");
    QDir().mkpath(data.file("out"));
    ASSERT_TRUE(writeBuildFile(fresh, "<html>new</html>"));
    EXPECT_EQ(data.read("out/Index.html"), "<html>new</html>");
    EXPECT_EQ(modeOf(fresh), mode_t(0644));  // served to everyone, whatever the umask

    // A page the user made private stays private; a hard link to the old page (a published copy)
    // keeps the old bytes, so the page was replaced, not rewritten in place.
    const QString page = data.write("out/Beach.html", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0640), 0);
    ASSERT_EQ(::link(QFile::encodeName(page).constData(), QFile::encodeName(data.file("copy.html")).constData()), 0);
    ASSERT_TRUE(writeBuildFile(page, "replaced"));
    EXPECT_EQ(data.read("out/Beach.html"), "replaced");
    EXPECT_EQ(modeOf(page), mode_t(0640));
    EXPECT_EQ(data.read("copy.html"), "old");
    EXPECT_EQ(QDir(data.file("out")).entryList(QDir::Files | QDir::Hidden), (QStringList{"Beach.html", "Index.html"}));
    EXPECT_TRUE(platform::syncFileSystemOf(data.file("out")));
}

TEST(BuilderBuildOutput, AWriteThatCannotBeMadeLeavesTheOldFile) {
    TempDataDir data;
    EXPECT_FALSE(writeBuildFile(data.file("missing/Index.html"), "x"));
    EXPECT_FALSE(QDir(data.file("missing")).exists());
    EXPECT_FALSE(platform::syncFileSystemOf(data.file("missing")));
    // A directory in the page's place cannot be replaced by a file: the directory and what it
    // holds stay, and no temporary file is left beside it.
    data.write("out/Index.html/keep.txt", "kept");
    EXPECT_FALSE(writeBuildFile(data.file("out/Index.html"), "x"));
    EXPECT_EQ(data.read("out/Index.html/keep.txt"), "kept");
    EXPECT_EQ(QDir(data.file("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Index.html"});
}

// A build step writes only into the folders the build opened: a page beside the others, a
// thumbnail into thumbs, each new file readable by all and each replaced one with its mode; a
// path in neither folder is refused and nothing is made for it.
TEST(BuilderBuildOutput, AStepWritesOnlyIntoTheBuildsOpenFolders) {
    TempDataDir data;
    initDataDirectory();
    data.write("sites.ini", "[Sites]\r\nSite_1=Alpha\r\n");
    data.write("Site_1.ini",
               "[General]\r\nName=Alpha\r\nPath=%\\alpha\\\r\nRotationCount=1\r\n"
               "[Rotation_1]\r\nRotation_Path=%\\alpha\\Rotation_1\\\r\n");
    const QString rotation = data.file("alpha/Rotation_1/");
    const QString old = data.write("alpha/Rotation_1/Old.html", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0640), 0);
    BuildSettings settings;
    settings.RotationDirectory = rotation;
    BuildFoldersOpening opening = openBuildFolders(settings, "Site_1", 1, true);
    ASSERT_TRUE(opening.folders) << opening.refusal.join("; ").toStdString();

    const struct {
        const char* what;
        const char* path;  // below the data directory
        bool written;
        mode_t mode;
    } rows[] = {
        {"a new page", "alpha/Rotation_1/New.html", true, 0644},
        {"a replaced page keeps its mode", "alpha/Rotation_1/Old.html", true, 0640},
        {"a thumbnail in the thumbs made for the build", "alpha/Rotation_1/thumbs/a_thb.jpg", true, 0644},
        {"a file in neither folder", "alpha/elsewhere.html", false, 0},
        {"a file in a folder of neither", "outside/Index.html", false, 0},
    };
    BuildStep step(*opening.folders);
    for (const auto& row : rows) EXPECT_EQ(step.write(row.what, data.file(row.path)), row.written) << row.what;
    EXPECT_TRUE(step.finish().isEmpty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(QFile::exists(data.file(row.path)), row.written);
        if (!row.written) continue;
        EXPECT_EQ(data.read(row.path), row.what);
        EXPECT_EQ(modeOf(data.file(row.path)), row.mode);
    }
    EXPECT_FALSE(QFile::exists(data.file("outside")));
}

// Temporaries a build never placed go when the folder is next opened; a link that merely has such
// a name, and the file it leads to, stay.
TEST(BuilderBuildOutput, LeftoverTemporariesGoAndLinksStay) {
    TempDataDir data;
    initDataDirectory();
    data.write("sites.ini", "[Sites]\r\nSite_1=Alpha\r\n");
    data.write("Site_1.ini", "[General]\r\nName=Alpha\r\nPath=%\\alpha\\\r\nRotationCount=1\r\n");
    const QString temporary = ".~0123456789ab";
    data.write("alpha/Rotation_1/" + temporary + ".html", "half a page");
    data.write("alpha/Rotation_1/Index.html", "page");
    data.write("kept.html", "another file");
    ASSERT_TRUE(QFile::link(data.file("kept.html"), data.file("alpha/Rotation_1/" + temporary + ".jpg")));
    BuildSettings settings;
    settings.RotationDirectory = data.file("alpha/Rotation_1");
    const BuildFoldersOpening opening = openBuildFolders(settings, "Site_1", 1, false);
    ASSERT_TRUE(opening.folders) << opening.refusal.join("; ").toStdString();
    removeLeftoverTemporaries(opening.folders->rotation);
    EXPECT_EQ(QDir(data.file("alpha/Rotation_1"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{temporary + ".jpg", "Index.html"}));
    EXPECT_EQ(data.read("kept.html"), "another file");
}

// The forms of the file operations that take an open folder and a name in it: they act on that
// entry of that folder, and a link standing there is replaced or removed, never followed.
#include "platform/file_ops.h"
#include "platform/file_replacement.h"
#include "platform/tree_delete.h"
#include "tests/common/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using testing_support::TempDataDir;

namespace {

// The folder at the path, opened as the gate opens one; closed when it goes.
struct OpenFolder {
    explicit OpenFolder(const QString& path) : fd(platform::openFolderWithoutLinks(QFile::encodeName(path))) {}
    ~OpenFolder() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

}  // namespace

TEST(OpenFolderForms, AReplacementActsOnTheEntryOfTheOpenFolder) {
    const struct {
        const char* what;
        const char* standing;  // what stands at the name first: "file", "link" (to a file outside) or none
        bool replaceExisting;
        bool replaced;
    } rows[] = {
        {"a new file", nullptr, true, true},
        {"over a file", "file", true, true},
        {"over a link, which is replaced, not followed", "link", true, true},
        {"over a file, refused", "file", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDataDir dir;
        const QString outside = dir.write("outside/kept.txt", "outside");
        QDir().mkpath(dir.file("folder"));
        if (row.standing && QString(row.standing) == "file") dir.write("folder/target.txt", "old");
        if (row.standing && QString(row.standing) == "link") QFile::link(outside, dir.file("folder/target.txt"));
        const OpenFolder folder(dir.file("folder"));
        ASSERT_GE(folder.fd, 0);
        platform::FileReplacement out(folder.fd, "target.txt");
        const bool done = out.open() && out.write(QByteArray("new")) && out.commit(row.replaceExisting);
        EXPECT_EQ(done, row.replaced);
        EXPECT_EQ(dir.read("folder/target.txt"), row.replaced ? "new" : "old");
        EXPECT_EQ(QFileInfo(dir.file("folder/target.txt")).isSymLink(), false);
        EXPECT_EQ(dir.read("outside/kept.txt"), "outside");
        EXPECT_EQ(QDir(dir.file("folder")).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
    }
}

TEST(OpenFolderForms, ADeleteTakesTheEntryAndNothingItLeadsTo) {
    const struct {
        const char* what;
        bool link;  // a link to a folder outside, else a folder tree of its own
    } rows[] = {
        {"a folder tree", false},
        {"a link to a folder outside", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDataDir dir;
        dir.write("outside/kept.txt", "outside");
        QDir().mkpath(dir.file("folder"));
        if (row.link)
            QFile::link(dir.file("outside"), dir.file("folder/entry"));
        else
            dir.write("folder/entry/deep/file.txt", "gone");
        const OpenFolder folder(dir.file("folder"));
        const platform::TreeDeletion deletion = platform::deleteTree(folder.fd, "entry", dir.file("folder/entry"));
        EXPECT_TRUE(deletion.whole());
        EXPECT_FALSE(QFileInfo(dir.file("folder/entry")).exists() || QFileInfo(dir.file("folder/entry")).isSymLink());
        EXPECT_EQ(dir.read("outside/kept.txt"), "outside");
        // A name with a "/" in it is no entry of the folder.
        EXPECT_FALSE(platform::deleteTree(folder.fd, "../outside", dir.file("outside")).whole());
        EXPECT_EQ(dir.read("outside/kept.txt"), "outside");
    }
}

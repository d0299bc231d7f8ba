#include "platform/file_ops.h"
#include "platform/file_replacement.h"
#include "platform/ini_file.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/temp_data_dir.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

using testing_support::TempDataDir;

TEST(FileOps, CopyRefusesAnExistingTargetWhenAsked) {
    TempDataDir dir;
    const QString a = dir.write("a.txt", "new");
    const QString b = dir.write("b.txt", "old");
    EXPECT_FALSE(platform::copyFile(a, b, true));
    EXPECT_EQ(dir.read("b.txt"), "old");
    EXPECT_TRUE(platform::copyFile(a, b, false));
    EXPECT_EQ(dir.read("b.txt"), "new");
    EXPECT_TRUE(platform::copyFile(a, dir.file("c.txt"), true));
    EXPECT_EQ(dir.read("c.txt"), "new");
    // No temporary files are left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(FileOps, CopyOfAMissingSourceFailsAndCreatesNothing) {
    TempDataDir dir;
    EXPECT_FALSE(platform::copyFile(dir.file("missing"), dir.file("t"), false));
    EXPECT_FALSE(QFileInfo::exists(dir.file("t")));
}

TEST(FileOps, ReadOnlyFlag) {
    TempDataDir dir;
    const QString f = dir.write("ro.txt", "x");
    EXPECT_FALSE(platform::isReadOnly(f));
    ASSERT_TRUE(platform::setReadOnly(f, true));
    EXPECT_TRUE(platform::isReadOnly(f));
    ASSERT_TRUE(platform::setReadOnly(f, false));
    EXPECT_FALSE(platform::isReadOnly(f));
}

TEST(FileOps, TextLinesRoundTripWithCrLf) {
    TempDataDir dir;
    ASSERT_TRUE(platform::writeTextLines(dir.file("l.txt"), {"one", "", "three"}));
    EXPECT_EQ(dir.read("l.txt"), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(platform::readTextLines(dir.file("l.txt")), (QStringList{"one", "", "three"}));
    dir.write("unix.txt", "a\nb");
    EXPECT_EQ(platform::readTextLines(dir.file("unix.txt")), (QStringList{"a", "b"}));
    // Lists saved by Windows programs read as the ini files do.
    dir.write("windows.txt", "/t/Tom\x92s.htm\r\n");
    EXPECT_EQ(platform::readTextLines(dir.file("windows.txt")), QStringList{QString::fromUtf8("/t/Tom’s.htm")});
}

// On a full disk (a child whose files may not grow past 8 bytes) every writer fails and says so,
// and the file it would have replaced keeps every byte, with no temporary file left beside it.
TEST(FileOps, WritesThatCannotBeMadeOnAFullDiskLeaveTheOldFileWhole) {
    TempDataDir dir;
    const QString target = dir.write("target/sites.ini", "[Sites]\r\nSite_1=Garden\r\n");
    const QString source = dir.write("Next.gif", "GIF89a new navigation graphic");
    const std::vector<std::function<bool()>> writes = {
        [&] {
            try {
                platform::IniFile(target).writeString("Sites", "Site_2", "Shop");
                return true;
            } catch (const platform::IniWriteError&) {
                return false;
            }
        },
        [&] { return platform::writeTextLines(target, {"Header", "Footer"}); },
        [&] { return platform::copyFile(source, target, false); },
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(testing_support::runWithFileSizeLimit(8, [&] { return QStringList{writes[i]() ? "written" : "failed"}; }),
                  QStringList{"failed"}) << i;
        EXPECT_EQ(dir.read("target/sites.ini"), "[Sites]\r\nSite_1=Garden\r\n") << i;
        EXPECT_EQ(QDir(dir.file("target")).entryList(QDir::Files | QDir::Hidden), QStringList{"sites.ini"}) << i;
    }
    EXPECT_TRUE(writes[0]());  // the same write succeeds with room on the disk
}

TEST(FileOps, AWriteThroughALinkReplacesTheFileItLeadsTo) {
    TempDataDir dir;
    const QString kept = dir.write("elsewhere/sites.ini", "old");
    ASSERT_TRUE(QFile::link(kept, dir.file("sites.ini")));
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("sites.ini"), "new"));
    EXPECT_TRUE(QFileInfo(dir.file("sites.ini")).isSymLink());
    EXPECT_EQ(dir.read("elsewhere/sites.ini"), "new");
}

// The temporary files a replacement makes beside its target are known by their names alone.
TEST(FileOps, ReplacementTemporariesAreKnownByTheirNames) {
    EXPECT_TRUE(platform::isReplacementTemporaryName(".~0123456789ab.jpg"));
    // Names a replacement never makes.
    for (const char* name : {".~0123456789ab.tar.gz", ".~0123456789AB.jpg", ".~0123456789a.jpg", "~0123456789ab.jpg",
                             ".~0123456789ab.jpg.part"})
        EXPECT_FALSE(platform::isReplacementTemporaryName(name)) << name;
    EXPECT_TRUE(platform::isReplacementTemporaryName(".~0123456789ab"));
}

// A UTF-16 file that ends in half a character is never written into: what a write adds would be
// out of step with the rest. It keeps every byte, whichever writer is refused.
TEST(FileOps, FilesEndingInHalfACharacterAreNeverRewritten) {
    const struct {
        const char* label;
        QByteArray bytes;
    } rows[] = {
        {"half a UTF-16 LE character", QByteArray("\xFF\xFE[\0G\0]\0\r\0\n\0x", 15)},
        {"half a UTF-16 BE character", QByteArray("\xFE\xFF\0[\0G\0]\0\r\0\nx", 15)},
    };
    for (const auto& row : rows) {
        TempDataDir dir;
        const QString file = dir.write("cut.ini", row.bytes);
        EXPECT_THROW(platform::IniFile(file).writeString("General", "Path", "/srv"), platform::IniWriteError)
            << row.label;
        EXPECT_FALSE(platform::writeTextLines(file, {"[General]", "Name=x"})) << row.label;
        EXPECT_EQ(dir.read("cut.ini"), row.bytes) << row.label;
    }
}

// Lines written into a Windows-1252 list keep its form; a character it cannot hold refuses the
// write rather than turning into "?", and the list keeps every byte.
TEST(FileOps, LinesKeepTheFormOfTheListTheyReplace) {
    TempDataDir dir;
    const QString file = dir.write("list.txt", "Caf\xE9\n\x81\x8D\n");
    ASSERT_TRUE(platform::writeTextLines(file, {QString::fromUtf8("Tom’s €"), "\u0090"}));
    EXPECT_EQ(dir.read("list.txt"), "Tom\x92s \x80\n\x90\n");
    EXPECT_FALSE(platform::writeTextLines(file, {QString::fromUtf8("Tom’s 😀")}));
    EXPECT_EQ(dir.read("list.txt"), "Tom\x92s \x80\n\x90\n");
}

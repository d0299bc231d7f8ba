/*
 * Tests the main window's helpers for site files and folders: path forms, new site keys, loading
 * and saving a site record, making, deleting and copying files and folders, and finding a site
 * file whose case differs from its key. Each test calls startProgram before using the helpers or
 * the main window. A MessageScript supplies the answer to each dialog the helpers raise and keeps
 * the text of the last one, so a test can check both the choice and the wording. Site records are
 * read back through tsiterecord after loadsite, and savecurrentsite writes them out.
 */
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "site_manager/file_helpers.h"
#include "site_manager/site_paths.h"
#include "tests/site_manager/main_window_fixture.h"

#include <QDir>
#include <QFileInfo>

using platform::MessageResult;
using testing_support::MessageScript;

TEST_F(MainWindowTest, PathFormsExpandTruncateAndFix) {
    startProgram();
    const QString dd = DataDirectory;
    // A path beginning with "%" and either separator expands to the data directory, which ends in
    // a slash, so "%\\Site_3\\" becomes the data directory plus "Site_3/".
    EXPECT_EQ(expandpath("%\\Site_3\\"), dd + "Site_3/");
    EXPECT_EQ(expandpath("%/Site_3/"), dd + "Site_3/");
    // Spaces and tabs around a path are trimmed, and a path of only blanks expands to an empty
    // string.
    EXPECT_EQ(expandpath("  /srv/web/ \t"), "/srv/web/");
    EXPECT_EQ(expandpath("   "), "");
    // truncatepath swaps only the data directory prefix for "%\\" and keeps the rest as given, so
    // expanding the result gives the same path back.
    EXPECT_EQ(truncatepath(dd + "site_1/"), "%\\site_1/");
    EXPECT_EQ(truncatepath("/elsewhere/site_1/"), "/elsewhere/site_1/");
    // Only a path that starts with the data directory is made relative to it.
    EXPECT_EQ(truncatepath("/backup" + dd + "x/"), "/backup" + dd + "x/");
    EXPECT_EQ(expandpath(truncatepath(dd + "a/b/")), dd + "a/b/");
    // The second argument decides whether the result ends in a slash; a trailing backslash counts
    // as a separator and is dropped or turned into "/", and the case of the name is kept.
    EXPECT_EQ(fixpath("/srv/web/", false), "/srv/web");
    EXPECT_EQ(fixpath("/srv/web", true), "/srv/web/");
    EXPECT_EQ(fixpath("/srv/Web\\", false), "/srv/Web");
    // A relative path names a folder of the data directory, wherever the program stands.
    EXPECT_EQ(expandpath(" gallery "), dd + "gallery");
    EXPECT_EQ(fixpath("gallery\\", true), dd + "gallery/");
    EXPECT_EQ(fixpath("web/site1", false), dd + "web/site1");
    EXPECT_EQ(fixpath("/srv/www/site1\\", true), "/srv/www/site1/");  // the folder, not a name ending in a backslash
    // An empty path stays empty rather than becoming the data directory.
    EXPECT_EQ(fixpath("", true), "");
    EXPECT_EQ(fixpath("%\\Site_2", true), dd + "Site_2/");
    // Only the last name's extension changes, so the dot in "a.b" is ignored, and a name without
    // an extension gets one.
    EXPECT_EQ(changeextension("/a.b/photo.bmp", ".jpg"), "/a.b/photo.jpg");
    EXPECT_EQ(changeextension("/a.b/photo", ".jpg"), "/a.b/photo.jpg");
}

TEST_F(MainWindowTest, NewSiteKeysSkipFilesAndListedKeys) {
    data.write("sites.ini", "[Sites]\r\nSite_1=A\r\nSite_3=B\r\n");
    startProgram();
    EXPECT_EQ(main->generatenewsitename(), "Site_4");  // starts at 3, which is listed
    data.write("Site_4.ini", "[General]\r\nName=orphan\r\n");
    // A Site_N.ini file on disk takes its key even when sites.ini does not list it.
    EXPECT_EQ(main->generatenewsitename(), "Site_5");
}

TEST_F(MainWindowTest, LoadSiteAppliesTheReadRules) {
    startProgram();
    data.write("Site_9.ini",
               "[General]\r\nName=Odd\r\nPath=/srv/odd\r\nAutoRotate=TRUE\r\nCurrentRotationPosition=x\r\n"
               "RotationCount=many\r\n");
    EXPECT_TRUE(main->loadsite("Site_9"));
    EXPECT_EQ(tsiterecord.Path, "/srv/odd/");
    EXPECT_FALSE(tsiterecord.AutoRotate);  // no live directory
    // Values that cannot be read fall back to defaults: position 1, count 20, and Index.html as
    // the base page.
    EXPECT_EQ(tsiterecord.CurrentRotationPosition, 1);
    EXPECT_EQ(tsiterecord.RotationCount, 20);
    EXPECT_EQ(tsiterecord.BaseHTMLName, "Index.html");

    data.write("Site_8.ini", "[General]\r\nName=NoPath\r\nCurrentRotationPosition=4\r\n");
    // Without a Path the load fails, but the key, name and position read before that stay in
    // tsiterecord.
    EXPECT_FALSE(main->loadsite("Site_8"));
    EXPECT_EQ(tsiterecord.key, "Site_8");
    EXPECT_EQ(tsiterecord.Name, "NoPath");
    EXPECT_EQ(tsiterecord.CurrentRotationPosition, 4);
}

TEST_F(MainWindowTest, SaveCurrentSiteWritesGeneralInOrder) {
    startProgram();
    tsiterecord.key = "Site_1";
    tsiterecord.Name = "Shop";
    tsiterecord.Path = DataDirectory + "Site_1/";
    tsiterecord.LivePath = "/var/www/shop";
    tsiterecord.AutoRotate = true;
    tsiterecord.CurrentRotationPosition = 2;
    tsiterecord.BaseHTMLName = "Default.htm";
    tsiterecord.RotationCount = 5;
    main->savecurrentsite();
    // readSection returns keys in file order, so this checks the order of the General section as
    // written.
    EXPECT_EQ(platform::IniFile(data.file("Site_1.ini")).readSection("General"),
              (QStringList{"Name", "Path", "LivePath", "AutoRotate", "CurrentRotationPosition", "BaseHTMLName",
                           "RotationCount"}));
    // Path is saved in its truncated form and the boolean as "True", with CRLF line ends.
    EXPECT_EQ(data.read("Site_1.ini"),
              "[General]\r\nName=Shop\r\nPath=%\\Site_1/\r\nLivePath=/var/www/shop\r\nAutoRotate=True\r\n"
              "CurrentRotationPosition=2\r\nBaseHTMLName=Default.htm\r\nRotationCount=5\r\n");
    EXPECT_EQ(platform::IniFile(data.file("sites.ini")).readString("Sites", "Site_1", ""), "Shop");
}

TEST_F(MainWindowTest, CreateNewDirectoryCreatesEveryMissingLevel) {
    startProgram();
    EXPECT_TRUE(createnewdirectory(data.path() + "a/b/c"));
    EXPECT_TRUE(QFileInfo(data.path() + "a/b/c").isDir());
    EXPECT_TRUE(createnewdirectory(data.path() + "a/b/c/"));  // nothing missing
    // A root, in either spelling, cannot be created and returns false.
    EXPECT_FALSE(createnewdirectory("/"));
    EXPECT_FALSE(createnewdirectory("C:\\"));
}

TEST_F(MainWindowTest, CreateNewDirectoryRollsBackWhenALevelCannotBeCreated) {
    startProgram();
    MessageScript script;
    script.answer(MessageResult::OK);
    QDir().mkpath(data.path() + "existing");
    // n1 and n2 can be made; a name longer than the file system allows cannot.
    const QString path = data.path() + "existing/n1/n2/" + QString(300, 'z') + "/leaf";
    // The long name fails on the third level, so only n1 and n2 were made by this call, and both
    // are removed again after the one error message.
    EXPECT_FALSE(createnewdirectory(path));
    EXPECT_EQ(script.lastText(), "An error was encountered whilst trying to create the directory, " + path);
    EXPECT_FALSE(QFileInfo::exists(data.path() + "existing/n1"));  // created by the call, removed again
    EXPECT_TRUE(QFileInfo(data.path() + "existing").isDir());       // existed before the call
}

TEST_F(MainWindowTest, DeleteFileHandlesMissingAndReadOnlyFiles) {
    startProgram();
    MessageScript script;
    script.answer(MessageResult::OK);
    // A missing file shows a message but still returns true.
    EXPECT_TRUE(dodeletefile(data.file("missing.txt"), false));
    EXPECT_EQ(script.lastText(), "Unable to locate the file, " + data.file("missing.txt"));

    const QString ro = data.write("ro.txt", "x");
    platform::setReadOnly(ro, true);
    // Answering No to the read-only question keeps the file and returns false, while Yes deletes
    // it.
    script.answer(MessageResult::No);
    EXPECT_FALSE(dodeletefile(ro, false));
    EXPECT_EQ(script.lastText(), "Are you sure you want to delete the file, " + ro + "?  This file is marked READ ONLY!");
    EXPECT_TRUE(QFileInfo::exists(ro));
    script.answer(MessageResult::Yes);
    EXPECT_TRUE(dodeletefile(ro, false));
    EXPECT_FALSE(QFileInfo::exists(ro));

    const QString plain = data.write("plain.txt", "x");
    EXPECT_TRUE(dodeletefile(plain, true));  // no question for a normal file
    EXPECT_FALSE(QFileInfo::exists(plain));
}

TEST_F(MainWindowTest, CopyFileAsksBeforeOverwriting) {
    startProgram();
    const QString src = data.write("src.txt", "new");
    const QString dst = data.write("dst.txt", "old");
    MessageScript script;
    script.answer(MessageResult::No);
    // With an existing target, No leaves its old bytes in place and Yes overwrites them.
    docopyfile(src, dst, true);
    EXPECT_EQ(data.read("dst.txt"), "old");
    EXPECT_EQ(script.lastText(), "A file already exists by the name of " + dst + ".  Are you sure you want to overwrite it?");
    script.answer(MessageResult::Yes);
    docopyfile(src, dst, true);
    EXPECT_EQ(data.read("dst.txt"), "new");
    script.answer(MessageResult::OK);
    // A missing source shows an error message naming the source path.
    docopyfile(data.file("nothing.txt"), data.file("copy.txt"), false);
    EXPECT_EQ(script.lastText(), "An error was encountered copying the file, " + data.file("nothing.txt") + "!");
}

// A site list written on Windows may spell a key in another case than its file. The one file that
// matches when case is ignored is read and written; with none, or two, nothing changes from a key
// spelt as its file.
TEST_F(MainWindowTest, ASiteFileIsFoundAsWindowsFindsIt) {
    const struct {
        const char* label;
        QStringList files;  // each holds its own name as the site's name
        const char* read;   // the name the site loads with, empty when it does not load
        const char* written;
    } rows[] = {
        {"only the case differs", {"Site_1.ini"}, "Site_1.ini", "Site_1.ini"},
        {"spelt as listed", {"site_1.ini", "Site_1.ini"}, "site_1.ini", "site_1.ini"},
        {"two candidates", {"Site_1.ini", "SITE_1.ini"}, "", "site_1.ini"},
        {"none", {}, "", "site_1.ini"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Every row removes all ini files first, writes a list with the lowercase key site_1, and
        // then starts the program afresh.
        for (const QString& file : QDir(data.path()).entryList({"*.ini"}, QDir::Files)) QFile::remove(data.file(file));
        data.write("sites.ini", "[Sites]\r\nsite_1=Listed\r\n");
        for (const QString& file : row.files)
            data.write(file, ("[General]\r\nName=" + file + "\r\nPath=%\\site\\\r\n").toUtf8());
        startProgram();
        // The load succeeds only when the row names a file to read; otherwise the name becomes
        // "Name Error".
        EXPECT_EQ(main->loadsite("site_1"), *row.read != '\0');
        EXPECT_EQ(tsiterecord.Name, *row.read ? QString(row.read) : QString("Name Error"));

        tsiterecord.Name = "Renamed";
        tsiterecord.Path = data.path() + "site/";
        // The save goes to the file that was matched, or to "site_1.ini" spelt as the key when no
        // file or more than one matched. For "two candidates", Site_1.ini and SITE_1.ini both
        // match, so site_1.ini is made beside them.
        main->savecurrentsite();
        QStringList expected = row.files;
        if (!expected.contains(row.written)) expected << row.written;
        expected << "sites.ini";
        expected.sort();
        QStringList found = QDir(data.path()).entryList({"*.ini"}, QDir::Files);
        found.sort();
        EXPECT_EQ(found, expected);
        EXPECT_EQ(platform::IniFile(data.file(row.written)).readString("General", "Name", ""), "Renamed");
        // Candidates that were not written keep their own names, so an ambiguous match changes
        // neither of them.
        for (const QString& file : row.files)
            if (file != row.written)
                EXPECT_EQ(platform::IniFile(data.file(file)).readString("General", "Name", ""), file);
        // Stopping here lets the next row's startProgram read its own files.
        stopProgram();
    }
}

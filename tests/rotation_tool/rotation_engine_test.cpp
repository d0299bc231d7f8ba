/*
 * Exercises the rotation tool through its main window (the RotationToolTest fixture) and through
 * its file-step functions directly. A fixture test writes site and rotation ini files into the
 * data directory with addSite and addRotation, starts the tool with or without a rotate argument,
 * and stops Timer1 so that Rotate All runs only when the test calls btnrotateallClick. It then
 * checks the live files, the position stored back in the site file, and the log lines. Interactive
 * tests answer log dialogs and message boxes through MessageScript. The remaining tests check
 * backup names and the order of the per-file steps: assign, copy, flush, backup, install or
 * discard.
 */
#include "platform/file_ops.h"
#include "rotation_tool/rotation_files.h"
#include "rotation_tool/written_folders.h"
#include "tests/rotation_tool/rotation_fixture.h"
#include "tests/rotation_tool/spindleway_process.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>

using platform::MessageResult;
using testing_support::MessageScript;
using testing_support::treeContents;

namespace {

// Starts unattended but keeps the timer from running Rotate All on its own.
void holdTimer(rotation_tool::TfrmMain& main) { main.Timer1->stop(); }

}  // namespace

// The arguments after the name are the rotation count and the current position, here 3 and 3. The
// search starts at 3, finds it invalid, wraps to 1, and stores 1 + 1 = 2.
TEST_F(RotationToolTest, SkipsRotationsWithoutTheFirstPageAndStoresTheNextPosition) {
    addSite("Site_1", "Garden", 3, 3);
    addRotation("Site_1", 1);
    addRotation("Site_1", 2);
    addRotation("Site_1", 3, /*withFirstPage=*/false);
    // With LogOnlyErrors off, the success line is logged as info, so logHasInfo below can find it.
    data.write("options.ini", "[Options]\r\nLogOnlyErrors=False\r\n");
    startTool({"/ROTATE"});
    holdTimer(*main);

    main->btnrotateallClick();

    // Rotation 3 lacks Index.html, so the search wraps to 1.
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
    EXPECT_EQ(live("Site_1", "page2.htm"), "page 2 of rotation 1");
    EXPECT_EQ(live("Site_1", "photo.jpg"), "photo of rotation 1");
    EXPECT_EQ(live("Site_1", "thumbs/photo_thb.jpg"), "thumb of rotation 1");
    EXPECT_EQ(storedPosition("Site_1"), 2);
    EXPECT_TRUE(logHasInfo("Garden sucessfully updated to rotation 1"));
    EXPECT_FALSE(log->ErrorFlag);

    // The next run takes rotation 2 and stores 3; the one after that finds 3 invalid again.
    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 2");
    EXPECT_EQ(storedPosition("Site_1"), 3);
    // Position 3 is still invalid, so the third run wraps to rotation 1 again.
    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
}

// Count 2 and position 3: position 3 is past the count, so rotation 1 is taken and 2 is stored.
TEST_F(RotationToolTest, APositionPastTheCountStartsAgainAtOneAndFilesOfTheLiveSiteStay) {
    addSite("Site_1", "Garden", 2, 3);
    addRotation("Site_1", 1);
    addRotation("Site_1", 2);
    data.write("live_Site_1/keep.txt", "visitor counter");
    startTool({"/rotate"});
    holdTimer(*main);

    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
    EXPECT_EQ(storedPosition("Site_1"), 2);
    // A live file that no rotation contains is neither deleted nor overwritten.
    EXPECT_EQ(live("Site_1", "keep.txt"), "visitor counter");
}

TEST_F(RotationToolTest, PositionZeroTriesTheDefaultDirectoryOfRotationZeroFirst) {
    addSite("Site_1", "Garden", 2, 0);
    addRotation("Site_1", 1);
    // No section for rotation 0: its directory is the site path followed by "rotation_0".
    data.write("Site_1/rotation_0/Index.html", "rotation zero");
    startTool({"R"});
    holdTimer(*main);

    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "rotation zero");
    // Rotation 0 was used, so 0 + 1 is stored.
    EXPECT_EQ(storedPosition("Site_1"), 1);
}

TEST_F(RotationToolTest, NoValidRotationLogsOneErrorAndKeepsThePosition) {
    // Count 3, position 2: rotations 1 and 2 lack Index.html, so every candidate fails.
    addSite("Site_1", "Garden", 3, 2);
    addRotation("Site_1", 1, false);
    addRotation("Site_1", 2, false);  // rotation 3 has no directory at all
    data.write("options.ini", "[Options]\r\nLogOnlyErrors=False\r\n");
    startTool({"/R"});
    holdTimer(*main);

    main->btnrotateallClick();
    // Even with info logging on, the failed candidates add no lines of their own; only the final
    // error is logged.
    EXPECT_EQ(log->lines().size(), 1) << log->lines().join("\n").toStdString();
    EXPECT_TRUE(logHasError("A valid rotation could not be found for the site, Garden"));
    EXPECT_TRUE(log->ErrorFlag);
    EXPECT_EQ(storedPosition("Site_1"), 2);
    // No live directory is created when nothing is published.
    EXPECT_FALSE(QFileInfo::exists(livePath("Site_1")));
}

TEST_F(RotationToolTest, AFirstPageAloneIsAValidRotation) {
    addSite("Site_1", "Garden", 1, 1);
    // The path begins with % and uses backslashes. The test passes only if % resolves to the data
    // directory and the backslashes act as separators, because the page is written under the data
    // directory's Site_1/only/.
    platform::IniFile(data.file("Site_1.ini")).writeString("Rotation_1", "Rotation_Path", "%\\Site_1\\only\\");
    data.write("Site_1/only/Index.html", "lonely page");
    startTool({"ROTATE"});
    holdTimer(*main);

    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "lonely page");
    EXPECT_EQ(storedPosition("Site_1"), 2);  // n + 1 even after the last rotation
}

// Count 2, starting at position 1, with backups turned on in options.ini.
TEST_F(RotationToolTest, BackupsKeepTheOldestReplacedVersion) {
    addSite("Site_1", "Garden", 2, 1);
    addRotation("Site_1", 1);
    addRotation("Site_1", 2);
    data.write("Site_1/R1/README", "readme 1");
    data.write("Site_1/R2/README", "readme 2");
    data.write("live_Site_1/Index.html", "original index");
    data.write("live_Site_1/README", "original readme");
    data.write("options.ini", "[Options]\r\nCreateBackups=True\r\n");
    startTool({"/ROTATE"});
    holdTimer(*main);
    // The checkbox mirrors CreateBackups=True read from options.ini.
    ASSERT_TRUE(options->chkcreatebackup->isChecked());

    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
    // Index.html becomes Index.~htm: the extension loses its last character and gains a leading
    // tilde.
    EXPECT_EQ(live("Site_1", "Index.~htm"), "original index");
    EXPECT_EQ(live("Site_1", "README."), "original readme");  // no extension: name + "."
    EXPECT_FALSE(QFileInfo::exists(livePath("Site_1") + "photo.~jp"));  // nothing was replaced

    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 2");
    // The second run replaces Index.html again, yet the backup still holds the original, not
    // rotation 1's page: an existing backup is not overwritten.
    EXPECT_EQ(live("Site_1", "Index.~htm"), "original index");
    // photo.jpg did not exist before the first run, so its first backup appears only now and holds
    // rotation 1's photo.
    EXPECT_EQ(live("Site_1", "photo.~jp"), "photo of rotation 1");
    EXPECT_EQ(live("Site_1", "thumbs/photo_thb.~jp"), "thumb of rotation 1");
    EXPECT_EQ(live("Site_1", "page2.~ht"), "page 2 of rotation 1");
    EXPECT_FALSE(log->ErrorFlag) << log->lines().join("\n").toStdString();
}

TEST_F(RotationToolTest, WithoutBackupsFilesAreReplacedInPlace) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    data.write("live_Site_1/Index.html", "original index");
    startTool({"/ROTATE"});
    holdTimer(*main);
    EXPECT_FALSE(options->chkcreatebackup->isChecked());  // missing key reads as off

    main->btnrotateallClick();
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
    const QStringList left = QDir(livePath("Site_1")).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, so this also shows that no temporary or backup file is left.
    // The thumbs folder is a directory and is not listed.
    EXPECT_EQ(left, QStringList({"Index.html", "page2.htm", "photo.jpg"}));
}

TEST_F(RotationToolTest, AMissingLiveDirectoryIsCreatedWithItsParents) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    const QString deep = data.path() + "a/b/c/live";
    // LivePath points several missing levels deep, so every parent has to be created.
    platform::IniFile(data.file("Site_1.ini")).writeString("General", "LivePath", deep);
    startTool({"/ROTATE"});
    holdTimer(*main);

    main->btnrotateallClick();
    EXPECT_EQ(data.read("a/b/c/live/Index.html"), "index of rotation 1");
    EXPECT_EQ(data.read("a/b/c/live/thumbs/photo_thb.jpg"), "thumb of rotation 1");
}

// A rotation that cannot be written whole changes nothing live and keeps the position, so that
// the next run tries it again.
TEST_F(RotationToolTest, ARotationThatCannotBeWrittenWholeLeavesTheLiveSiteAsItWas) {
    // Each case sets up a live path and a blocker that makes one write fail partway through.
    const struct {
        const char* what;
        QString livePath;      // below the data directory
        QString blocker;       // a file or directory made first, below the data directory
        bool blockerIsFile;
        QString expectedError;  // besides the line that the site was not updated
    } cases[] = {
        {"a directory where an image goes", "live/", "live/photo.jpg", false,
         "Could not write the live file, %1live/photo.jpg, for site, Garden: Is a directory!"},
        {"a live directory below a file", "blocker/live/", "blocker", true,
         "An error was encountered whilst trying to create the directory, %1blocker/live/thumbs"},
    };
    // Each case starts from an empty data directory, so nothing carries over from the previous
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(data.path()).removeRecursively();
        QDir().mkpath(data.path());
        addSite("Site_1", "Garden", 1, 1);
        addRotation("Site_1", 1);
        // An extra sub-folder means the run must also create img in the live tree, besides thumbs.
        data.write("Site_1/R1/img/paper.gif", "paper");  // a new sub-folder would be made live too
        platform::IniFile(data.file("Site_1.ini")).writeString("General", "LivePath", data.path() + c.livePath);
        if (c.blockerIsFile)
            data.write(c.blocker, "a file, not a directory");
        else
            QDir().mkpath(data.file(c.blocker));
        // In the first case this is the live site's old index, which must survive the failed run.
        data.write("live/Index.html", "old index");
        // The log file aside (an unattended run writes it), nothing changes.
        const auto before = treeContents(data.path()).filter(QRegularExpression("^(?!log\\.txt: )"));
        startTool({"/ROTATE"});
        holdTimer(*main);

        main->btnrotateallClick();
        // %1 in the expected text is replaced by the data directory path.
        EXPECT_TRUE(logHasError(QString(c.expectedError).arg(data.path()))) << log->lines().join("\n").toStdString();
        EXPECT_TRUE(logHasError("The site, Garden, was NOT updated to rotation 1: not every file could be written, so "
                                "the live site was left as it was"));
        // The position stays at 1, so the next run retries the same rotation.
        EXPECT_EQ(storedPosition("Site_1"), 1);
        EXPECT_EQ(treeContents(data.path()).filter(QRegularExpression("^(?!log\\.txt: )")), before);
        // Drops this case's window before the next case starts the tool again.
        main.reset();
    }
}

TEST_F(RotationToolTest, RotateAllSkipsSitesWithoutAutoRotationAndReportsAnEmptyList) {
    addSite("Site_1", "Garden", 1, 1, /*autoRotate=*/false);
    addSite("Site_2", "Kitchen", 1, 1);
    addRotation("Site_2", 1);
    startTool({"/ROTATE"});
    holdTimer(*main);

    main->btnrotateallClick();
    EXPECT_TRUE(logHasError("Skipping site, Garden, which does not have autorotation enabled!"));
    EXPECT_TRUE(log->ErrorFlag);
    EXPECT_EQ(live("Site_2", "Index.html"), "index of rotation 1");
    // Row 1 is Kitchen, the last site in the list.
    EXPECT_EQ(main->lbxsites->currentRow(), 1);  // the last site stays selected
    EXPECT_TRUE(main->btnrotateall->isEnabled());
    EXPECT_TRUE(main->lbxsites->isEnabled());
    // After the run the controls are enabled again and Label7 is left empty.
    EXPECT_TRUE(main->Label7->text().isEmpty());

    // With the list emptied, Rotate All has no site to work on and logs that.
    main->lbxsites->clear();
    main->btnrotateallClick();
    EXPECT_TRUE(logHasError("There are no sites to rotate!"));
}

TEST_F(RotationToolTest, InteractiveRotateAllShowsTheLogWithTheCount) {
    addSite("Site_1", "Garden", 1, 1);
    // The expected total of 2 is Garden plus Kitchen; Cellar is skipped and not counted.
    addSite("Site_2", "Kitchen", 1, 1);  // auto-rotating but nothing built: still counted
    addSite("Site_3", "Cellar", 1, 1, false);
    addRotation("Site_1", 1);
    startTool();
    QString heading;
    QStringList shownLines;
    bool controlsWereDisabled = false;
    {
        MessageScript script;
        // The handler runs while the log dialog is shown, so it records the heading, the lines and
        // the state of the buttons at that moment.
        script.onDialog([&](QDialog&) {
            heading = log->Label1->text();
            shownLines = log->lines();
            controlsWereDisabled = !main->btnrotateall->isEnabled() && !main->btnOptions->isEnabled() &&
                                   !main->btnRotateCurrent->isEnabled() && !main->BitBtn1->isEnabled();
            return int(platform::mrOk);
        });
        // A real click takes the interactive path, which shows the log dialog; btnrotateallClick
        // is called directly in the unattended tests.
        main->btnrotateall->click();
    }
    EXPECT_EQ(heading, "Rotation of All sites is completed with a total of 2 updated!");
    EXPECT_TRUE(hasLogLine(shownLines, "!", "A valid rotation could not be found for the site, Kitchen"));
    EXPECT_TRUE(hasLogLine(shownLines, "!", "Skipping site, Cellar, which does not have autorotation enabled!"));
    EXPECT_TRUE(controlsWereDisabled);
    EXPECT_TRUE(main->btnrotateall->isEnabled());
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
    EXPECT_FALSE(QFileInfo::exists(data.file("log.txt")));  // an interactive run saves nothing by itself
}

TEST_F(RotationToolTest, RotateCurrentFromTheButtonShowsTheLogAndClearsIt) {
    addSite("Site_1", "Garden", 1, 1);
    addSite("Site_2", "Kitchen", 1, 1);
    addSite("Site_3", "Cellar", 1, 1, false);
    addRotation("Site_1", 1);
    startTool();
    // This line must be gone by the time the first dialog appears: Rotate Current clears the log
    // before it runs.
    log->addPlainLine("left over");
    QStringList headings;
    {
        MessageScript script;
        script.onDialog([&](QDialog&) {
                  headings << log->Label1->text();
                  EXPECT_FALSE(log->lines().contains("left over"));
                  return int(platform::mrOk);
              })
            .onDialog([&](QDialog&) {
                headings << log->Label1->text();
                EXPECT_TRUE(logHasError("A valid rotation could not be found for the site, Kitchen"));
                return int(platform::mrOk);
            })
            .answer(MessageResult::OK);
        clickSite("Site_1");
        main->btnRotateCurrent->click();
        clickSite("Site_2");
        main->btnRotateCurrent->click();
        clickSite("Site_3");
        main->btnRotateCurrent->click();
        EXPECT_EQ(script.lastText(), "The site, Cellar, does not have auto-rotation enabled so it will be skipped!");
        EXPECT_EQ(script.requests().back().kind, platform::MessageKind::Information);
    }
    EXPECT_EQ(headings, QStringList({"The current site has been updated!",
                                     "The current site was not updated.  View log for details"}));
    // After each dialog closes the log is cleared again, so nothing is left.
    EXPECT_TRUE(log->lines().isEmpty());
    EXPECT_EQ(storedPosition("Site_1"), 2);
    // Kitchen failed, so its position stays at 1.
    EXPECT_EQ(storedPosition("Site_2"), 1);
}

TEST_F(RotationToolTest, UnattendedRunSavesTheCompletionLineWhenNothingWentWrong) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    startTool({"/ROTATE"});
    holdTimer(*main);
    // With no options.ini, logging and errors-only logging both start switched on.
    ASSERT_TRUE(options->chklogging->isChecked());
    ASSERT_TRUE(options->chkonlylogerrors->isChecked());

    main->btnrotateallClick();
    EXPECT_EQ(data.read("log.txt"), "Your site update completed without error!\r\n");

    // A second run replaces the file rather than adding to it.
    addSite("Site_1", "Garden", 1, 1, false);
    main->btnrotateallClick();
    const QByteArray saved = data.read("log.txt");
    EXPECT_TRUE(saved.startsWith("! ")) << saved.constData();
    EXPECT_TRUE(saved.endsWith(" - Skipping site, Garden, which does not have autorotation enabled!\r\n"));
    // A single line break shows that the file was replaced rather than appended to; its form is "!
    // " then a prefix, " - " and the message.
    EXPECT_EQ(saved.count("\r\n"), 1);
}

TEST_F(RotationToolTest, UnattendedRunWithoutLoggingWritesNoLogFile) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    // Both the custom log name and the default log.txt are checked, since logging is off.
    data.write("options.ini", "[Options]\r\nLogging=False\r\nLogFileName=" + data.file("mine.txt").toUtf8() + "\r\n");
    startTool({"/ROTATE"});
    holdTimer(*main);
    main->btnrotateallClick();
    EXPECT_FALSE(QFileInfo::exists(data.file("mine.txt")));
    EXPECT_FALSE(QFileInfo::exists(data.file("log.txt")));
}

TEST_F(RotationToolTest, TheTimerRunsRotateAllOnceAndClosesTheWindowWithoutWritingOptions) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    data.write("options.ini", "[Options]\r\nUseRotations=True\r\n");
    startTool({"/ROTATE"});
    ASSERT_TRUE(main->Timer1->isActive());
    // The timer fires after 300 ms and then runs Rotate All by itself.
    EXPECT_EQ(main->Timer1->interval(), 300);
    options->chkcreatebackup->setChecked(true);  // changed but never saved in this mode
    // The window hides itself once the timed run ends; the test allows it up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->isVisible(); }, 30000));
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
    // The file still matches its original bytes, so the checkbox change was never written.
    EXPECT_EQ(data.read("options.ini"), "[Options]\r\nUseRotations=True\r\n");
}

TEST(RotationBackupName, ReplacesTheExtensionByTildeAndAllButItsLastCharacter) {
    using rotation_tool::backupFileName;
    // The extension html becomes ~htm. The dot in a folder name is not treated as an extension,
    // and a name without any extension just gains a trailing dot.
    EXPECT_EQ(backupFileName("/live/page.html"), "/live/page.~htm");
    EXPECT_EQ(backupFileName("/live/index.htm"), "/live/index.~ht");
    EXPECT_EQ(backupFileName("/live/a.gif"), "/live/a.~gi");
    EXPECT_EQ(backupFileName("/live/b.jpg"), "/live/b.~jp");
    EXPECT_EQ(backupFileName("/live.d/README"), "/live.d/README.");
}

TEST(RotationBackupName, NativeNamesKeepTheirBytesAndLoseOneWholeCharacter) {
    using rotation_tool::nativeBackupFileName;
    const struct {
        QByteArray target, backup;
    } cases[] = {
        {"/live/page.html", "/live/page.~htm"},
        {"/live.d/README", "/live.d/README."},
        {"/live/.htaccess", "/live/.~htacces"},
        {"/live/caf\xE9.jp\xE9", "/live/caf\xE9.~jp"},        // Latin-1 bytes: one byte each
        {"/live/x.\xC3\xA9\xC3\xA9", "/live/x.~\xC3\xA9"},  // UTF-8: a character is two bytes here
    };
    for (const auto& c : cases) EXPECT_EQ(nativeBackupFileName(c.target), c.backup) << c.target.constData();
}

TEST_F(RotationToolTest, EveryRegularFileIsPublishedWhateverItsNameAndOwnLeftoversGo) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    // The paths are kept as native bytes, so a name that is not valid UTF-8 survives untouched.
    const QByteArray rotation = QFile::encodeName(data.path() + "Site_1/R1/");
    const QByteArray liveDir = QFile::encodeName(livePath("Site_1"));
    const QByteArray latin1Name = "caf\xE9.jpg";  // not valid UTF-8
    data.write("Site_1/R1/.htaccess", "deny from none");
    {
        // The file is made with fopen on the raw bytes so that its name holds exactly the Latin-1
        // byte.
        std::FILE* f = std::fopen((rotation + latin1Name).constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("latin-1 photo", f);
        std::fclose(f);
    }
    // What a killed run leaves, and user files that only look alike.
    data.write("live_Site_1/.spindleway-Ab3xYz", "half a page");
    data.write("live_Site_1/thumbs/.spindleway-000000", "half a thumbnail");
    // This one lies in a folder this rotation never writes, so it is expected to stay.
    data.write("live_Site_1/old/deeper/.spindleway-q1W2e3", "left long ago");
    // These names break the six-character pattern, so they count as the user's own files and must
    // stay.
    data.write("live_Site_1/.spindleway-notes.txt", "the user's own");
    data.write("live_Site_1/.spindleway-ab3", "the user's own too");
    data.write("live_Site_1/Index.html", "old index");
    // What a build that never finished leaves in the rotation, and a user file that only looks alike.
    data.write("Site_1/R1/.~0123456789ab.html", "half a page");
    data.write("Site_1/R1/thumbs/.~00000000000f.jpg", "half a thumbnail");
    // The same prefix but a two-part extension: this one is expected to be published as a normal
    // file.
    data.write("Site_1/R1/.~0123456789ab.tar.gz", "the user's own");
    data.write("options.ini", "[Options]\r\nCreateBackups=True\r\n");
    // The old index's inode is recorded so it can be compared with the backup's inode afterwards.
    struct stat oldIndex {};
    ASSERT_EQ(::stat((liveDir + "Index.html").constData(), &oldIndex), 0);
    startTool({"/ROTATE"});
    holdTimer(*main);

    main->btnrotateallClick();
    EXPECT_FALSE(log->ErrorFlag) << log->lines().join("\n").toStdString();
    EXPECT_EQ(live("Site_1", ".htaccess"), "deny from none");
    // The live copy is opened by its raw bytes as well, because the name cannot be built from a
    // QString path.
    std::FILE* f = std::fopen((liveDir + latin1Name).constData(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[64] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    EXPECT_EQ(QByteArray(buffer, int(got)), "latin-1 photo");

    // Leftovers in the live root and in thumbs, both of which the run writes into, are removed.
    for (const char* gone : {".spindleway-Ab3xYz", "thumbs/.spindleway-000000"})
        EXPECT_FALSE(QFileInfo::exists(livePath("Site_1") + gone)) << gone;
    EXPECT_EQ(live("Site_1", "old/deeper/.spindleway-q1W2e3"), "left long ago");  // no file goes there
    EXPECT_EQ(live("Site_1", ".spindleway-notes.txt"), "the user's own");
    EXPECT_EQ(live("Site_1", ".spindleway-ab3"), "the user's own too");
    // The unfinished-build files are not copied live.
    for (const char* unpublished : {".~0123456789ab.html", "thumbs/.~00000000000f.jpg"})
        EXPECT_FALSE(QFileInfo::exists(livePath("Site_1") + unpublished)) << unpublished;
    EXPECT_EQ(live("Site_1", ".~0123456789ab.tar.gz"), "the user's own");

    // The backup is the old file itself, linked under its backup name.
    struct stat backup {};
    ASSERT_EQ(::stat((liveDir + "Index.~htm").constData(), &backup), 0);
    // The same inode shows that the backup is the old file itself, not a copy of it.
    EXPECT_EQ(backup.st_ino, oldIndex.st_ino);
    EXPECT_EQ(live("Site_1", "Index.~htm"), "old index");
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
}

// A file whose target does not exist is made without a name and linked in when whole; a target
// that appears meanwhile (another program, a second copy) is replaced like any other, backup
// included, and no file is ever left beside the target.
TEST(RotationFileSteps, ANewTargetIsLinkedInWholeAndOneMadeMeanwhileIsReplacedSafely) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path()) + "/";
    const auto write = [](const QByteArray& path, const QByteArray& text) {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const auto read = [](const QByteArray& path) {
        QFile f(QFile::decodeName(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    write(root + "source.jpg", "new photo");
    // A distinct mode on the source lets the test check that the installed target carries the same
    // permission bits.
    ASSERT_EQ(::chmod((root + "source.jpg").constData(), 0640), 0);
    const struct {
        const char* name;
        const char* appearsMeanwhile;  // written between creating and installing; null: none
        const char* backup;            // expected content of the backup; null: none
    } cases[] = {{"a.jpg", nullptr, nullptr}, {"b.jpg", "someone else's", "someone else's"}};
    rotation_tool::WrittenFolders folders({root});
    ASSERT_FALSE(folders.open());
    rotation_tool::Turns turns(1);
    for (const auto& c : cases) {
        // Each copy goes through assign, docopyfile, flushFiles, MakeBackupFile and installFile in
        // that order.
        rotation_tool::FileCopy copy{root + "source.jpg", root + c.name};
        folders.assign(copy);
        rotation_tool::docopyfile(copy, turns);
        // Writing the target between the copy and the install stands for a file that someone else
        // made in the meantime.
        if (c.appearsMeanwhile) write(copy.target, c.appearsMeanwhile);
        ASSERT_TRUE(rotation_tool::flushFiles({copy}));
        ASSERT_TRUE(rotation_tool::MakeBackupFile(copy));
        rotation_tool::installFile(copy);
        EXPECT_TRUE(copy.published) << c.name;
        // After the install the copy's descriptor is -1.
        EXPECT_EQ(copy.descriptor, -1) << c.name;
        EXPECT_EQ(read(copy.target), "new photo") << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(copy.target.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << c.name;
        const QByteArray backup = rotation_tool::nativeBackupFileName(copy.target);
        // Only b.jpg had a file in its place at install time, so only b.jpg gets a backup.
        EXPECT_EQ(read(backup), c.backup ? QByteArray(c.backup) : QByteArray("<missing>")) << c.name;
    }
    // Only the targets, b.jpg's backup and the source are in the folder; no temporary file is
    // left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.jpg", "b.jpg", "b.~jp", "source.jpg"}));

    // A copy dropped before its install leaves nothing, named or not.
    rotation_tool::FileCopy dropped{root + "source.jpg", root + "c.jpg"};
    folders.assign(dropped);
    rotation_tool::docopyfile(dropped, turns);
    // discardFile stands in for installFile, and the file count staying at 4 shows that nothing
    // was added.
    rotation_tool::discardFile(dropped);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(RotationToolTest, RotateCurrentOnASiteThatCannotBeReadSaysSoInABox) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    // Site_2 is listed in sites.ini, but no Site_2.ini exists.
    platform::IniFile(data.file("sites.ini")).writeString("Sites", "Site_2", "Shed");  // no site file
    startTool();
    clickSite("Site_2");
    MessageScript script;
    script.answer(MessageResult::OK);
    main->btnRotateCurrent->click();
    // The warning names the site key and the site file that could not be read.
    EXPECT_EQ(script.texts(), QStringList{"Error analysing the status of Site 1: Site_2, " + data.file("Site_2.ini")});
    EXPECT_EQ(script.requests().back().kind, platform::MessageKind::Warning);
    // No log dialog is shown, because nothing was rotated.
    EXPECT_EQ(script.dialogsShown(), 0);  // no log window: nothing was rotated
}

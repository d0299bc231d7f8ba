// The site options and application options dialogs driven through the main window, and the
// options file across a restart of the program.
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "site_manager/options_dialog.h"
#include "site_manager/site_options_dialog.h"
#include "site_manager/site_paths.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/without_permission_override.h"
#include "tests/site_manager/main_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

using platform::MessageResult;
using testing_support::MessageScript;

// Fixture with no members of its own: the tests below use MainWindowTest's data directory, program
// start and stop, site clicks and main window.
class OptionsDialogsTest : public MainWindowTest {};

TEST_F(OptionsDialogsTest, SiteOptionsStoreDirectoriesFirstPageAndAutoRotation) {
    // UseRotations=True is needed here; without it the click on chkSpindleway is refused with a
    // message box, as the next test shows.
    data.write("options.ini", "[Options]\r\nUseRotations=True\r\n");
    data.write("sites.ini", "[Sites]\r\nSite_1=Shop\r\n");
    const QString siteDir = data.path() + "shop";
    QDir().mkpath(siteDir);
    data.write("Site_1.ini", ("[General]\r\nName=Shop\r\nPath=" + siteDir + "\r\n").toUtf8());
    startProgram();
    clickSite("Site_1");

    const QString live = data.path() + "live";
    MessageScript script;
    script.onDialog([&](QDialog& d) {
        auto* options = dynamic_cast<TdlgSIteOptions*>(&d);
        EXPECT_NE(options, nullptr);
        if (!options) return int(platform::mrCancel);
        EXPECT_FALSE(options->edtlivepath->isEnabled());
        options->edtname->setText("Corner Shop");
        options->edtBaseHTMLName->setCurrentText("start");
        // A mouse click rather than setChecked, so that the click handler runs and enables the
        // live path field checked on the next line.
        QTest::mouseClick(options->chkSpindleway, Qt::LeftButton);
        EXPECT_TRUE(options->edtlivepath->isEnabled());  // the click handler enabled its dependants
        options->edtlivepath->setText(live);
        options->spnrotpos->setValue(3);
        // BitBtn1 saves and closes the dialog; returning d.result() hands the script the result
        // that click set.
        QTest::mouseClick(options->BitBtn1, Qt::LeftButton);
        return d.result();
    });
    main->btnsiteoptionsClick();

    const platform::IniFile site(data.file("Site_1.ini"));
    EXPECT_EQ(site.readString("General", "Name", ""), "Corner Shop");
    // The absolute siteDir (data path plus "shop") is stored relative to the data directory as
    // "%\shop/".
    EXPECT_EQ(site.readString("General", "Path", ""), "%\\shop/");
    // The typed "start" is stored with ".html" appended.
    EXPECT_EQ(site.readString("General", "BaseHTMLName", ""), "start.html");
    EXPECT_EQ(site.readString("General", "LivePath", ""), live);
    EXPECT_EQ(site.readString("General", "AutoRotate", ""), "True");
    EXPECT_EQ(site.readString("General", "CurrentRotationPosition", ""), "3");
    // Renaming the site also renames its entry in the site list file.
    EXPECT_EQ(platform::IniFile(data.file("sites.ini")).readString("Sites", "Site_1", ""), "Corner Shop");
    EXPECT_EQ(main->lblautorotate->text(), "Yes");
}

// No options.ini is written here, so multiple rotations are off for this run.
TEST_F(OptionsDialogsTest, AutoRotationIsRefusedWhileMultipleRotationsAreOff) {
    data.write("sites.ini", "[Sites]\r\nSite_1=Shop\r\n");
    data.write("Site_1.ini", ("[General]\r\nName=Shop\r\nPath=" + data.path() + "\r\n").toUtf8());
    startProgram();
    clickSite("Site_1");
    MessageScript script;
    // The one OK answers the refusal box that the chkSpindleway click raises inside the dialog.
    script.answer(MessageResult::OK);
    script.onDialog([&](QDialog& d) {
        auto* options = dynamic_cast<TdlgSIteOptions*>(&d);
        QTest::mouseClick(options->chkSpindleway, Qt::LeftButton);
        // The refused click leaves the box unchecked and its dependent field disabled.
        EXPECT_FALSE(options->chkSpindleway->isChecked());
        EXPECT_FALSE(options->edtlivepath->isEnabled());
        // Cancel, so nothing from this dialog is saved.
        return int(platform::mrCancel);
    });
    main->btnsiteoptionsClick();
    EXPECT_EQ(script.texts(), QStringList{"You have disabled support for multiple rotations under options"});
}

TEST_F(OptionsDialogsTest, ApplicationOptionsSurviveARestart) {
    startProgram();
    {
        MessageScript script;
        script.onDialog([&](QDialog& d) {
            auto* options = dynamic_cast<TdlgOptions*>(&d);
            EXPECT_NE(options, nullptr);
            if (!options) return int(platform::mrCancel);
            // Checking this radio button turns on multiple rotations, which enables btnRotateNow
            // once OK is clicked.
            options->rgpmultiplerotations->setChecked(true);
            options->spnDefaultJPEGCompression->setValue(55);
            options->chkMaxFilenameLength->setChecked(true);
            options->spnMaxFilenameLength->setValue(20);
            options->Chksavetothumbdir->setChecked(false);
            options->chkforcelowercase->setChecked(true);
            QTest::mouseClick(options->BitBtn1, Qt::LeftButton);
            return d.result();
        });
        main->btnOptionsClick();
    }
    // The change reaches the main window at once, before any restart.
    EXPECT_TRUE(main->btnRotateNow->isEnabled());
    stopProgram();  // options.ini is written at close

    // Only UseRotations and the JPEG value are read back from the file; the other three values are
    // checked through the restarted program.
    const platform::IniFile ini(data.file("options.ini"));
    EXPECT_EQ(ini.readString("Options", "UseRotations", ""), "True");
    EXPECT_EQ(ini.readString("Options", "DefaultJPEGCompression", ""), "55");

    // The second start loads ApplicationOptions from the file written by the first stop.
    startProgram();
    EXPECT_TRUE(ApplicationOptions.UseRotations);
    EXPECT_EQ(ApplicationOptions.DefaultJPEGCompression, 55);
    EXPECT_EQ(ApplicationOptions.MaxFilenameLength, 20);
    EXPECT_FALSE(ApplicationOptions.UseThumbsDirectory);
    EXPECT_TRUE(ApplicationOptions.ForceLowercase);
    // This dialog is only inspected, and Cancel keeps the reopened values from being written
    // again.
    MessageScript script;
    script.onDialog([&](QDialog& d) {
        auto* options = dynamic_cast<TdlgOptions*>(&d);
        EXPECT_TRUE(options->rgpmultiplerotations->isChecked());
        EXPECT_EQ(options->spnDefaultJPEGCompression->value(), 55);
        EXPECT_EQ(options->spnMaxFilenameLength->value(), 20);
        EXPECT_FALSE(options->Chksavetothumbdir->isChecked());
        EXPECT_TRUE(options->chkforcelowercase->isChecked());
        return int(platform::mrCancel);
    });
    main->btnOptionsClick();
}

TEST_F(OptionsDialogsTest, AnOptionsFileThatCannotBeWrittenIsReportedAtClose) {
    startProgram();
    // A directory in place of options.ini cannot be replaced by a file, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(data.file("options.ini")));
    MessageScript script;
    // OK answers the error box raised while stopping.
    script.answer(MessageResult::OK);
    stopProgram();
    // The system's reason follows the file path on a second line under the sentence.
    EXPECT_EQ(script.texts(), QStringList{"Error encountered saving your settings!  You may be out of disk space!\n" +
                                          data.file("options.ini") + ": Is a directory"});
}

// OK in Site Options on a disk that cannot take the site: the box tells it, the dialog closes,
// and the current site goes back to what its site file holds, so that no later save (the site
// editor's close) stores what the user was told was not saved.
TEST_F(OptionsDialogsTest, SiteOptionsThatCannotBeSavedAreNotSavedLater) {
    using Disk = std::function<void(const QString& siteFile, const std::function<void()>& ok)>;
    // One row per disk condition; every field after disk gives an outcome the checks below expect.
    struct Case {
        const char* name;
        bool newSite;  // opened by New Site rather than Site Options
        Disk disk;     // runs the OK click on the disk of the case
        bool warned;   // the save failed
        const char* reason;  // why, on the line under the sentence after the site file
        bool stored;         // the site file took the new values
        // The name the site list shows for the current row after the OK.
        const char* listed;
    };
    // The OK click runs while the size limit object lives, so the site file write fails with "File
    // too large".
    const Disk full = [](const QString&, const std::function<void()>& ok) {
        testing_support::FileSizeLimit full(8);
        ASSERT_TRUE(full.active());
        ok();
    };
    // Write permission is given back after the click so that later cases can rewrite the site
    // file.
    const Disk readOnlySiteFile = [](const QString& siteFile, const std::function<void()>& ok) {
        ASSERT_TRUE(platform::setReadOnly(siteFile, true));
        ok();
        platform::setReadOnly(siteFile, false);
    };
    // The data directory loses write permission for the click; WithoutPermissionOverride makes the
    // denial hold even for a user who could otherwise write there.
    const Disk unwritableDataDirectory = [this](const QString&, const std::function<void()>& ok) {
        ASSERT_TRUE(QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            testing_support::WithoutPermissionOverride asAnyUser;
            ok();
        }
        // Write permission is restored so that the next case can remove and rewrite files in the
        // data directory.
        QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const Disk room = [](const QString&, const std::function<void()>& ok) { ok(); };
    // Only the "room on the disk" row stores the new values; the last row fails while saving a
    // site that New Site just created.
    const Case cases[] = {
        {"full disk", false, full, true, "File too large", false, "Garden"},
        {"read-only site file", false, readOnlySiteFile, true, "Permission denied", false, "Garden"},
        {"data directory the user cannot write", false, unwritableDataDirectory, true, "Permission denied", false,
         "Garden"},
        {"room on the disk", false, room, false, "", true, "Corner Garden"},
        {"new site on a full disk", true, full, true, "File too large", false, "New Site"},
    };
    const QString live = data.path() + "live/";
    const QString warning = "An error was encountered saving your option changes!";
    // Record fields as text, so that a mismatch shows which field differs.
    const auto fields = [](const SiteRecord& r) {
        return QStringList{r.key,
                           r.Name,
                           r.Path,
                           r.LivePath,
                           platform::boolText(r.AutoRotate),
                           QString::number(r.CurrentRotationPosition),
                           QString::number(r.RotationCount),
                           r.BaseHTMLName};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(data.file("Site_2.ini"));  // what the new site of the case before left
        QDir(data.file("Site_2")).removeRecursively();
        writeGardenSite(true);
        startWithGardenSite();
        {
            MessageScript script;
            inEditor(script, [](TdlgEditSite&) {});  // the site file now holds all the editor writes
        }
        // New Site makes a second site, so its file is Site_2.ini and its first name is "New
        // Site".
        const QString key = c.newSite ? "Site_2" : "Site_1";
        const QString siteFile = data.file(key + ".ini");
        const QString originalName = c.newSite ? "New Site" : "Garden";
        QString before;
        int result = -1;
        MessageScript script;
        // Answers are used in the order the boxes appear: first the question about the missing
        // directory, then the OK for the save warning.
        if (c.newSite) script.answer(MessageResult::Yes);  // create the site's directory
        if (c.warned) script.answer(MessageResult::OK);
        script.onDialog([&](QDialog& d) {
            auto& options = dynamic_cast<TdlgSIteOptions&>(d);
            // Read when the dialog opens, so for a new site this is the file New Site has just
            // written.
            before = QString::fromUtf8(data.read(key + ".ini"));
            options.edtname->setText("Corner Garden");
            QTest::mouseClick(options.chkSpindleway, Qt::LeftButton);
            options.edtlivepath->setText(live);
            options.spnrotpos->setValue(3);
            // Only the OK click runs under the case's disk condition; the field edits before it
            // write nothing to the file.
            c.disk(siteFile, [&] { QTest::mouseClick(options.BitBtn1, Qt::LeftButton); });
            result = d.result();
            return result;
        });
        if (c.newSite)
            QTest::mouseClick(main->btnnewsite, Qt::LeftButton);
        else
            QTest::mouseClick(main->btnsiteoptions, Qt::LeftButton);

        // The expected boxes, in the order the script answered them.
        QStringList boxes;
        if (c.newSite)
            boxes << "The directory, " + data.path() + "Site_2/, does not exist.  Would you like to create it?";
        if (c.warned) boxes << warning + "\n" + siteFile + ": " + c.reason;
        EXPECT_EQ(script.texts(), boxes);
        // The dialog closes with OK even when the save failed.
        EXPECT_EQ(result, platform::mrOk);
        // Reads the site file again on each call; the Path goes through fixpath so that it
        // compares with the form held in memory.
        const auto stored = [&] {
            SiteRecord inFile;
            readSiteRecord(key, inFile);
            if (!inFile.Path.isEmpty()) inFile.Path = fixpath(inFile.Path, true);
            return inFile;
        };
        const QString expectedName = c.stored ? "Corner Garden" : originalName;
        const QString expectedLive = c.stored ? live : "";
        // A failed save leaves the site file byte for byte as it was when the dialog opened.
        if (!c.stored) {
            EXPECT_EQ(QString::fromUtf8(data.read(key + ".ini")), before);
        }
        // The current site is what its file holds.
        EXPECT_EQ(fields(tsiterecord), fields(stored()));
        EXPECT_EQ(tsiterecord.Name, expectedName);
        EXPECT_EQ(tsiterecord.LivePath, expectedLive);
        EXPECT_EQ(main->lblsitename->text(), tsiterecord.Name);
        // The list row keeps the old name when the save failed.
        EXPECT_EQ(displayNameAt(main->lbxsites->currentRow()), c.listed);

        // A later save: Edit/Build opens the editor on a site with a directory and Close saves it;
        // a new site whose file holds none gets Site Options again.
        const bool hasDirectory = !c.newSite || c.stored;
        QString opened;
        script.onDialog([&](QDialog& d) {
            // The class name of whichever dialog Edit/Build opened, checked below.
            opened = d.metaObject()->className();
            if (auto* editor = dynamic_cast<TdlgEditSite*>(&d))
                QTest::mouseClick(editor->BitBtn2, Qt::LeftButton);
            else
                d.reject();
            return d.result();
        });
        QTest::mouseClick(main->btnedtsite, Qt::LeftButton);
        EXPECT_EQ(opened, QString(hasDirectory ? "TdlgEditSite" : "TdlgSIteOptions"));
        // After the editor's close, or the rejected Site Options, the file still holds only what
        // the dialog's OK managed to save.
        EXPECT_EQ(stored().Name, expectedName);
        EXPECT_EQ(stored().LivePath, expectedLive);
        if (!c.stored) {
            EXPECT_EQ(QString::fromUtf8(data.read(key + ".ini")), before);
        }
        // The program is stopped and its globals reset, so the next case starts from its own
        // files.
        stopProgram();
        resetProgramGlobals();
    }
}

// The site editor driven through the main window: rotations, images, the checks before a build
// and the preview.
#include "components/file_list_box.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "site_manager/builder/build_inputs.h"
#include "site_manager/builder/header_footer_editor_composer.h"
#include "site_manager/builder/header_footer_editor_list.h"
#include "site_manager/copy_settings_dialog.h"
#include "site_manager/rotation_store.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/list_gestures.h"
#include "tests/common/without_permission_override.h"
#include "tests/common/tree_contents.h"
#include "tests/site_manager/main_window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

using platform::MessageResult;
using testing_support::MessageScript;

namespace {

// Fixture for the site editor tests: each test starts the main window on the garden site, opens
// the editor through inEditor with a MessageScript, and checks the result in Site_1.ini and on
// disk once the editor closes.
class SiteEditorTest : public MainWindowTest {
protected:
    // Writes the garden site with rotations switched on or off, then starts the program on it;
    // most tests call this before they open the editor.
    void startWithSite(bool rotations) {
        writeGardenSite(rotations);
        startWithGardenSite();
    }

    // Builds a new IniFile over Site_1.ini on every call instead of keeping one, so each check
    // reads what the editor has written by that point.
    platform::IniFile siteFile() const { return platform::IniFile(data.file("Site_1.ini")); }
};

// A 64×48 image of one colour saved as JPEG; ASSERT_TRUE inside a void helper leaves only this
// helper on failure, and the calling test carries on.
void writeJpeg(const QString& path, Qt::GlobalColor colour = Qt::darkGreen) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "JPEG"));
}

// The exact wording the editor uses when a rotation's directory cannot be found; tests compare it
// both with the status label and with message-box text.
QString located(const QString& directory) { return "Error!  The directory, " + directory + ", could not be located!"; }

// Collects the rows of the rotation list in order, each shaped "Rotation N : count Images :
// status", so a test can compare the whole list at once.
QStringList rotationLines(const TdlgEditSite& editor) {
    QStringList lines;
    for (int i = 0; i < editor.lbxrotations->count(); ++i) lines << editor.lbxrotations->item(i)->text();
    return lines;
}

}  // namespace

// A site with rotations switched on and no rotation yet gets Rotation 1 as soon as the editor
// opens: its directory, its section and a count of 1.
TEST_F(SiteEditorTest, ANewSiteGetsItsFirstRotationAtOnce) {
    startWithSite(true);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        EXPECT_EQ(editor.edtsite->text(), "Garden");
        EXPECT_EQ(rotationLines(editor), QStringList{"Rotation 1 : 0 Images : NOT BUILT"});
        EXPECT_EQ(editor.grpRotations->title(), "Rotation 1");
        EXPECT_EQ(CurrentRotationNumber, 1);
        EXPECT_EQ(editor.lblstatus->text(), "This Rotation has NOT been built");
        // Preview needs a built rotation, and the new one is not built.
        EXPECT_FALSE(editor.btnpreview->isEnabled());
        EXPECT_TRUE(editor.btnBuildAll->isEnabled());
        EXPECT_TRUE(editor.btnApplytoAll->isEnabled());
        EXPECT_EQ(editor.Label9->text(), "This Rotation contains the following images:");
    });
    EXPECT_TRUE(QFileInfo(siteDir + "Rotation_1").isDir());
    EXPECT_EQ(siteFile().readString("General", "RotationCount", ""), "1");
    // The stored path is the site path with the rotation folder added after a forward slash; the
    // "%\" prefix stands for the data directory, as the rotations-off test resolves it.
    EXPECT_EQ(siteFile().readString("Rotation_1", "Rotation_Path", ""), "%\\site/Rotation_1");
}

// A new rotation is found and not built from the start, in the editor and in Copy Settings, with
// the site path stored with its separator or without it (as the folder dialog gives it), however
// built the rotation before it was.
TEST_F(SiteEditorTest, NewRotationsAreListedAsFoundAndNotBuilt) {
    // The same site is stored once with a trailing backslash on its path and once without one, and
    // the expected rotation lines must be identical for both forms.
    for (const QByteArray storedPath : {"%\\site\\", "%\\site"}) {
        SCOPED_TRACE(storedPath.toStdString());
        writeGardenSite(true);
        // Empties the site directory so no Rotation folder is left over from the previous pass.
        ASSERT_TRUE(QDir(siteDir).removeRecursively() && QDir().mkpath(siteDir));
        // RotationCount=0 makes the editor create Rotation 1 itself when it opens.
        data.write("Site_1.ini", "[General]\r\nName=Garden\r\nPath=" + storedPath + "\r\nRotationCount=0\r\n");
        startWithGardenSite();
        const QStringList both{"Rotation 1 : 0 Images : NOT BUILT", "Rotation 2 : 0 Images : NOT BUILT"};
        QStringList copyLines;
        MessageScript script;
        inEditor(script, [&](TdlgEditSite& editor) {
            EXPECT_EQ(rotationLines(editor), QStringList{both.first()});
            // Marks the current rotation as built in the program globals before the new rotation
            // is added; the new one must still start as not built, with Status 0 in the file.
            CurrentRotationStatus = 2;  // rotation 1 has been built
            QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
            EXPECT_EQ(rotationLines(editor), both);
            EXPECT_EQ(siteFile().readString("Rotation_2", "Status", ""), "0");
            EXPECT_EQ(editor.lblstatus->text(), "This Rotation has NOT been built");
            EXPECT_FALSE(editor.btnpreview->isEnabled());

            // Copy Settings is opened only to read its rotation list; the handler records every
            // row and cancels, so no settings are copied.
            script.onDialog([&](QDialog& d) {
                const auto& dialog = dynamic_cast<TdlgCopySettings&>(d);
                for (int i = 0; i < dialog.lbxrotation->count(); ++i) copyLines << dialog.lbxrotation->item(i)->text();
                return int(platform::mrCancel);
            });
            QTest::mouseClick(editor.btnCopyFrom, Qt::LeftButton);

            // The built rotation stays built when its image list is read again.
            writeJpeg(siteDir + "Rotation_1/photo.jpg");
            editor.lbxrotations->setCurrentRow(0);
            // Loads the highlighted row (Rotation 1), which saves Rotation 2 on the way and reads
            // Rotation 1's folder again.
            editor.lbxrotationsClick();
            EXPECT_EQ(editor.lblstatus->text(), "This Rotation has been built");
        });
        EXPECT_EQ(copyLines, both);
        // The built status of Rotation 1 reached the file, not only the globals.
        EXPECT_EQ(siteFile().readString("Rotation_1", "Status", ""), "2");
        // Each pass starts its own program, so this one is stopped before the next pass writes the
        // site again.
        stopProgram();
    }
}

// Sections without a directory: the list finds the default directory beside the site path, also
// when only the letter case of its name differs.
TEST_F(SiteEditorTest, DefaultRotationDirectoriesAreFoundInAnyLetterCase) {
    writeGardenSite(true);
    // The site has no rotation sections and claims four rotations; only three folders exist, each
    // named in a different letter case.
    data.write("Site_1.ini", "[General]\r\nName=Garden\r\nPath=%\\site\r\nRotationCount=4\r\n");
    const QString names[] = {"rotation_1", "Rotation_2", "ROTATION_3"};
    for (const QString& name : names) {
        ASSERT_TRUE(QDir().mkpath(siteDir + name));
        writeJpeg(siteDir + name + "/photo.jpg");
    }
    startWithGardenSite();
    QListWidget list;
    // Fills a standalone list widget straight from the site file, without opening the editor.
    loadrotationlist("Site_1", &list);
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
    // The fourth rotation has no folder in any letter case, so its row reports the error instead
    // of an image count.
    EXPECT_EQ(lines, (QStringList{"Rotation 1 : 1 Images : NOT BUILT", "Rotation 2 : 1 Images : NOT BUILT",
                                  "Rotation 3 : 1 Images : NOT BUILT", "Rotation 4 : ERROR! Not found!"}));
}

TEST_F(SiteEditorTest, WithRotationsOffTheSiteDirectoryHoldsTheOnlyVersion) {
    startWithSite(false);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        EXPECT_EQ(rotationLines(editor), QStringList{"Current Site  : 0 Images : NOT BUILT"});
        EXPECT_EQ(editor.grpRotations->title(), "Current Site");
        EXPECT_EQ(editor.lblstatus->text(), "This Site has NOT been built");
        EXPECT_FALSE(editor.btnBuildAll->isEnabled());
        // isVisibleTo asks whether the button would show inside the editor, so the check holds
        // whatever the editor's own visibility is.
        EXPECT_FALSE(editor.btnNewRotation->isVisibleTo(&editor));
        EXPECT_FALSE(editor.btndeleterotation->isVisibleTo(&editor));
        EXPECT_EQ(editor.Label9->text(), "This Site contains the following images:");
    });
    EXPECT_FALSE(QFileInfo::exists(siteDir + "Rotation_1"));
    // Swaps the "%\" prefix for the data path and compares absolute paths, so separator style and
    // trailing slashes do not affect the result; the single rotation points at the site directory
    // itself.
    EXPECT_EQ(QDir(siteFile().readString("Rotation_1", "Rotation_Path", "").replace("%\\", data.path())).absolutePath(),
              QDir(siteDir).absolutePath());
}

TEST_F(SiteEditorTest, RotationsKeepTheirOwnSettingsAndANewOneInheritsTheCurrent) {
    startWithSite(true);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        // The thumbnail controls are shared by all rotations; a value set before New Rotation must
        // be carried into the new rotation.
        dlgThumbOptions->SpnThumbW->setValue(150);
        QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
        EXPECT_EQ(CurrentRotationNumber, 2);
        EXPECT_EQ(dlgThumbOptions->SpnThumbW->value(), 150);  // inherited
        dlgThumbOptions->SpnThumbW->setValue(300);

        // Switching rows saves the controls into the rotation being left (Rotation 2, width 300)
        // and loads the one chosen (width 150).
        editor.lbxrotations->setCurrentRow(0);
        editor.lbxrotationsClick();
        EXPECT_EQ(CurrentRotationNumber, 1);
        EXPECT_EQ(dlgThumbOptions->SpnThumbW->value(), 150);
        // The delete button is enabled only on the last rotation, here row 1 of 2.
        EXPECT_FALSE(editor.btndeleterotation->isEnabled());  // only the last can be deleted

        editor.lbxrotations->setCurrentRow(1);
        editor.lbxrotationsClick();
        EXPECT_EQ(dlgThumbOptions->SpnThumbW->value(), 300);
        EXPECT_TRUE(editor.btndeleterotation->isEnabled());
    });
    // Both widths are in the file after close, each in its own section.
    EXPECT_EQ(siteFile().readString("Rotation_1", "Thumb_Width", ""), "150");
    EXPECT_EQ(siteFile().readString("Rotation_2", "Thumb_Width", ""), "300");
    EXPECT_EQ(siteFile().readString("General", "RotationCount", ""), "2");
}

TEST_F(SiteEditorTest, DeletingTheLastOfThreeRotationsRemovesItsSectionAndDirectory) {
    startWithSite(true);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
        QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
        ASSERT_EQ(editor.lbxrotations->count(), 3);
        // A file in Rotation 3 makes sure the delete removes a folder that is not empty.
        writeJpeg(siteDir + "Rotation_3/old.jpg");
        // Queues Yes for the confirmation box that the delete button raises.
        script.answer(MessageResult::Yes);
        QTest::mouseClick(editor.btndeleterotation, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), "Are you sure you want to remove Rotation 3 and delete all files in the "
                                     "directory, " + siteDir + "Rotation_3?");
        EXPECT_EQ(editor.lbxrotations->count(), 2);
        // After the delete the highlight and the current rotation both move to the first row.
        EXPECT_EQ(editor.lbxrotations->currentRow(), 0);
        EXPECT_EQ(CurrentRotationNumber, 1);
    });
    EXPECT_FALSE(QFileInfo::exists(siteDir + "Rotation_3"));
    EXPECT_FALSE(siteFile().sectionExists("Rotation_3"));
    EXPECT_EQ(siteFile().readString("General", "RotationCount", ""), "2");
}

// Delete Rotation erases the section and stores the count in one replacement of the site file:
// when it cannot be written the file keeps every byte and the rotation stays listed, current and
// loadable with its directory; when it can, every other byte of the file stays. "Room for the
// file as it is" fails only a file that grows: erasing the section alone would fit, the record's
// missing [General] keys stored with the count do not.
TEST_F(SiteEditorTest, DeleteRotationChangesTheSiteFileInOneWriteOrNotAtAll) {
    using Body = std::function<QStringList()>;
    // name labels the trace; lineEnd is used throughout the site file; completeGeneral adds the
    // [General] keys that the site record stores; failing runs the delete under a failing write
    // and returns the boxes shown, or is null when the write should succeed.
    struct Case {
        const char* name;
        const char* lineEnd;
        bool completeGeneral;
        std::function<QStringList(qint64 fileSize, const Body&)> failing;  // none: the write succeeds
    };
    // Kept outside the cases so the read-only lambdas can capture it by reference.
    const QString siteFileName = data.file("Site_1.ini");
    const Case cases[] = {
        {"room for the file as it is", "\r\n", false,
         [](qint64 size, const Body& body) { return testing_support::runWithFileSizeLimit(size, body); }},
        {"no room at all", "\r\n", false,
         [](qint64, const Body& body) { return testing_support::runWithFileSizeLimit(8, body); }},
        {"read-only site file", "\r\n", true,
         [&](qint64, const Body& body) {
             // The flag is cleared again right after the body, so the next case can rewrite the
             // file.
             platform::setReadOnly(siteFileName, true);
             const QStringList boxes = body();
             platform::setReadOnly(siteFileName, false);
             return boxes;
         }},
        {"read-only data directory", "\r\n", true,
         [&](qint64, const Body& body) {
             // Makes the permissions set on the directory apply to this process as well.
             testing_support::WithoutPermissionOverride asUser;
             // Takes write access away from the data directory while the site file itself stays
             // writable, so a replacement file cannot be created there.
             QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::ExeOwner);
             const QStringList boxes = body();
             // Restores write access to the directory before later cases write into it.
             QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             return boxes;
         }},
        {"CRLF, unknown keys and sections", "\r\n", true, nullptr},
        {"LF", "\n", true, nullptr},
    };
    // Shown once by the delete and once more by the save made when the list is clicked again.
    const QString saveError =
        "Error encountered saving the settings for the current rotation.  Ensure you have "
        "sufficient disk space and write access to this drive";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeGardenSite(true);
        // The stored path "%\site\Rotation_2\" is shown as siteDir + "Rotation_2/", trailing slash
        // included, in the confirmation text.
        const QString confirmation =
            "Are you sure you want to remove Rotation 2 and delete all files in the directory, " + siteDir +
            "Rotation_2/?";
        // Besides the rotations, the file carries an unknown key, an odd key, a [Notes] section
        // with a comment and a last line with no line end; all of these must come through a
        // successful delete unchanged.
        QByteArray site = "[General]\r\nName=Garden\r\nPath=%\\site/\r\n";
        if (c.completeGeneral)
            site += "LivePath=\r\nAutoRotate=False\r\nCurrentRotationPosition=1\r\nBaseHTMLName=Index.html\r\n";
        site +=
            "RotationCount=2\r\nUnknown=kept\r\n[Rotation_1]\r\nRotation_Path=%\\site\\Rotation_1\\\r\nOdd=kept\r\n"
            "[Rotation_2]\r\nRotation_Path=%\\site\\Rotation_2\\\r\n[Notes]\r\n; a comment\r\nkept=yes";
        // For the LF case every CRLF becomes LF, so the file must keep LF after the rewrite.
        data.write("Site_1.ini", site.replace("\r\n", c.lineEnd));
        for (const char* rotation : {"Rotation_1", "Rotation_2"}) {
            ASSERT_TRUE(QDir().mkpath(siteDir + rotation));
            writeJpeg(siteDir + rotation + "/photo.jpg");
        }
        startWithGardenSite();
        MessageScript script;
        inEditor(script, [&](TdlgEditSite& editor) {
            editor.lbxrotations->setCurrentRow(1);
            // Moving to Rotation 2 already rewrites the file, so the snapshot is taken afterwards
            // and only the delete's own write is compared against it.
            editor.lbxrotationsClick();  // rotation 1 is saved whole on the way
            const QByteArray before = data.read("Site_1.ini");
            const QStringList images = editor.FileBox->fileNames();
            ASSERT_FALSE(images.isEmpty());
            // Runs the delete, and on failure checks that Rotation 2 is still listed, current and
            // loadable; it returns every box text it collected.
            const Body deleteRotation = [&] {
                script.clear();
                script.answer(MessageResult::Yes);
                // One OK per expected save-error box, queued after the Yes that answers the
                // confirmation.
                if (c.failing) script.answer(MessageResult::OK);
                editor.btndeleterotationClick();
                if (!c.failing) return script.texts();
                // A failed write must leave the list, the record's count and the current rotation
                // as they were before the delete.
                EXPECT_EQ(rotationLines(editor).size(), 2);
                EXPECT_EQ(tsiterecord.RotationCount, 2);
                EXPECT_EQ(CurrentRotationNumber, 2);
                EXPECT_EQ(editor.grpRotations->title(), "Rotation 2");
                script.answer(MessageResult::OK);  // its save on the way cannot be written either
                // Clicking the list again reloads Rotation 2 from disk; its images must still be
                // there.
                editor.lbxrotationsClick();
                EXPECT_EQ(CurrentRotationNumber, 2);
                EXPECT_EQ(editor.FileBox->fileNames(), images);
                return script.texts();
            };
            if (c.failing) {
                // before.size() matters only to the "room for the file as it is" case, which caps
                // writes at the file's current size; the expected boxes are the confirmation and
                // two save errors.
                EXPECT_EQ(c.failing(before.size(), deleteRotation), (QStringList{confirmation, saveError, saveError}));
                // Compared as text so a failure prints readable file contents; not one byte may
                // change.
                EXPECT_EQ(QString::fromUtf8(data.read("Site_1.ini")), QString::fromUtf8(before));
                EXPECT_TRUE(QFileInfo::exists(siteDir + "Rotation_2/photo.jpg"));
                // Leaves the lambda; the success checks below apply only to cases without a
                // failing write.
                return;
            }
            EXPECT_EQ(deleteRotation(), QStringList{confirmation});
            // Expected result: the [Rotation_2] section is cut out up to [Notes], and
            // RotationCount drops from 2 to 1; everything else stays byte for byte.
            const qsizetype section = before.indexOf("[Rotation_2]"), next = before.indexOf("[Notes]");
            QByteArray expected = before.left(section) + before.mid(next);
            expected.replace("RotationCount=2", "RotationCount=1");
            EXPECT_EQ(QString::fromUtf8(data.read("Site_1.ini")), QString::fromUtf8(expected));
            EXPECT_EQ(rotationLines(editor), QStringList{"Rotation 1 : 1 Images : NOT BUILT"});
            EXPECT_FALSE(QFileInfo::exists(siteDir + "Rotation_2"));
        });
        // Program globals are reset as well, so the next case starts from clean state.
        stopProgram();
        resetProgramGlobals();
    }
}

// Garden's settings stay in the controls after its editor closes. Kitchen's first rotation cannot
// be listed, so none is current: every action that would write refuses with the line for it, and
// no site file or folder changes.
TEST_F(SiteEditorTest, WithNoRotationCurrentTheEditorChangesNothing) {
    // Kitchen's Rotation 1 folder is the one that gets deleted or made unsearchable in each pass.
    const QString kitchen = data.path() + "kitchen/", unlisted = kitchen + "Rotation_1";
    // Every action that could write is tried once per state; "Close only" has an empty function,
    // so run is false and nothing beyond opening and closing happens.
    const std::pair<const char*, std::function<void(TdlgEditSite&)>> actions[] = {
        {"Apply to All", [](TdlgEditSite& e) { QTest::mouseClick(e.btnApplytoAll, Qt::LeftButton); }},
        {"Delete key on a stale entry",
         [](TdlgEditSite& e) {
             // The list entry carries the name of Garden's image, so a delete that reached the
             // wrong folder would show up in the tree comparison.
             e.FileBox->addItem("garden.jpg");
             e.FileBox->selectAll();
             QTest::keyClick(e.FileBox, Qt::Key_Delete);
         }},
        {"drop", [&](TdlgEditSite& e) { e.DropFileTarget1Drop({data.file("incoming/new.jpg")}); }},
        {"Build!", [](TdlgEditSite& e) { QTest::mouseClick(e.btnbuild, Qt::LeftButton); }},
        {"Build All", [](TdlgEditSite& e) { QTest::mouseClick(e.btnBuildAll, Qt::LeftButton); }},
        {"Preview", [](TdlgEditSite& e) { e.btnpreviewClick(e.btnpreview); }},
        {"New Rotation", [](TdlgEditSite& e) { QTest::mouseClick(e.btnNewRotation, Qt::LeftButton); }},
        {"Close only", {}},
    };
    // gone=true deletes the folder; gone=false keeps it but removes its search permission.
    for (const bool gone : {true, false}) {
        for (const auto& [name, run] : actions) {
            SCOPED_TRACE(std::string(gone ? "gone, " : "not searchable, ") + name);
            // All data files are rewritten on every pass because the previous pass may have
            // changed them.
            data.write("options.ini", "[Options]\r\nUseRotations=True\r\n");
            data.write("sites.ini", "[Sites]\r\nSite_1=Garden\r\nSite_2=Kitchen\r\n");
            data.write("Site_1.ini",
                       "[General]\r\nName=Garden\r\nPath=%\\site\\\r\nRotationCount=1\r\n"
                       "[Rotation_1]\r\nRotation_Path=%\\site\\Rotation_1\r\nHorizontal_Thumb_Count=3\r\n");
            data.write(
                "Site_2.ini",
                "[General]\r\nName=Kitchen\r\nPath=%\\kitchen/\r\nRotationCount=2\r\nLivePath=\r\nAutoRotate=False\r\n"
                "CurrentRotationPosition=1\r\nBaseHTMLName=Index.html\r\n"
                "[Rotation_1]\r\nRotation_Path=%\\kitchen\\Rotation_1\r\nHorizontal_Thumb_Count=5\r\nStatus=2\r\n"
                "[Rotation_2]\r\nRotation_Path=%\\kitchen\\Rotation_2\r\nHorizontal_Thumb_Count=5\r\nStatus=2\r\n");
            // Each rotation folder and the incoming folder get an image, so a delete, drop or
            // build would change the tree.
            for (const char* image : {"site/Rotation_1/garden.jpg", "kitchen/Rotation_1/kitchen.jpg",
                                      "kitchen/Rotation_2/kitchen.jpg", "incoming/new.jpg"}) {
                QDir().mkpath(QFileInfo(data.file(image)).path());
                writeJpeg(data.file(image));
            }
            startProgram();
            // Garden is opened first so its settings (three horizontal thumbnails) are in the
            // shared controls before Kitchen is opened.
            clickSite("Site_1");
            MessageScript script;
            inEditor(script, [](TdlgEditSite&) { ASSERT_EQ(dlgThumbOptions->spnHorzCOunt->value(), 3); });
            if (gone) ASSERT_TRUE(QDir(unlisted).removeRecursively());
            // Taken while every folder can be searched, as the last one is: a normal account reads
            // nothing inside an unsearchable folder.
            const QStringList before = testing_support::treeContents(data.path());
            // Read and write without execute: the folder exists but cannot be listed.
            if (!gone) ASSERT_TRUE(QFile::setPermissions(unlisted, QFile::ReadOwner | QFile::WriteOwner));

            clickSite("Site_2");
            {
                testing_support::WithoutPermissionOverride asUser;  // the folder's permissions bind root too
                inEditor(script, [&](TdlgEditSite& editor) {
                    // -1 means no rotation is current, because Kitchen's first rotation could not
                    // be loaded.
                    EXPECT_EQ(CurrentRotationNumber, -1);
                    EXPECT_TRUE(editor.lbxrotations->selectedItems().isEmpty());
                    EXPECT_EQ(editor.FileBox->count(), 0);
                    if (run) {
                        // Each action may raise exactly one box, the "could not be located" error,
                        // and OK dismisses it.
                        script.answer(MessageResult::OK);
                        run(editor);
                    }
                    // The status label shows the same located line whether the folder is gone or
                    // only unsearchable.
                    EXPECT_EQ(editor.lblstatus->text(), located(unlisted));
                });
            }
            // The search bit is restored before the tree is compared and before the kitchen folder
            // is removed.
            QFile::setPermissions(unlisted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // One box for each real action, none for "Close only".
            EXPECT_EQ(script.texts(), run ? QStringList{located(unlisted)} : QStringList());
            EXPECT_EQ(testing_support::treeContents(data.path()), before);
            stopProgram();
            resetProgramGlobals();
            // Removes Kitchen's folders so the next pass recreates them from scratch.
            QDir(kitchen).removeRecursively();
        }
    }
}

// The rotation the user highlights is loaded however the highlight moved, unless its folder cannot
// be listed; the highlight never leaves the rotation the controls hold.
TEST_F(SiteEditorTest, TheHighlightedRotationIsLoadedUnlessItsFolderCannotBeListed) {
    using testing_support::gesture;
    startWithSite(true);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
        QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
        // Only Rotation 3 holds an image, so the file list shows which rotation is loaded.
        writeJpeg(siteDir + "Rotation_3/third.jpg");
        auto* list = editor.lbxrotations;
        // The "0" gesture highlights the first row, which makes Rotation 1 current.
        gesture(list, "0");
        ASSERT_EQ(CurrentRotationNumber, 1);

        // A drag from row 0 that ends on row 2 must load Rotation 3, not stop on an earlier row.
        testing_support::dragRows(list, 0, 2);
        EXPECT_EQ(CurrentRotationNumber, 3);
        // Compared as QDir so a trailing separator does not matter.
        EXPECT_EQ(QDir(editor.edtrotationdirectory->text()), QDir(siteDir + "Rotation_3"));

        // A Ctrl+click, a click on empty space and a click on a rotation whose folder can be read
        // but not entered leave Rotation 3 loaded and highlighted.
        testing_support::WithoutPermissionOverride asUser;
        // Without the execute bit Rotation 2 can be read but not entered, so clicking it ("1")
        // must not load it.
        ASSERT_TRUE(QFile::setPermissions(siteDir + "Rotation_2", QFile::ReadOwner | QFile::WriteOwner));
        for (const char* gestures : {"^2", "_", "1"}) {
            SCOPED_TRACE(gestures);
            gesture(list, gestures);
            // The highlight returns to row 2 after each gesture, matching the rotation the
            // controls hold.
            EXPECT_EQ(list->selectedItems(), QList{list->item(2)});
            EXPECT_EQ(CurrentRotationNumber, 3);
            EXPECT_TRUE(editor.btndeleterotation->isEnabled());
        }
        // The refused click on Rotation 2 leaves its located line in the status label, even though
        // Rotation 3 stays loaded.
        EXPECT_EQ(editor.lblstatus->text(), located(siteDir + "Rotation_2"));
        EXPECT_EQ(editor.FileBox->fileNames(), QStringList{"third.jpg"});
    });
    // The failures are reported only in the status label; no message box is raised.
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(SiteEditorTest, ApplyToAllWritesTheSettingsButKeepsStatusAndDirectories) {
    startWithSite(true);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
        QTest::mouseClick(editor.btnNewRotation, Qt::LeftButton);
        // Sets seven horizontal thumbnails and a built status on the current rotation (Rotation 3)
        // before applying to all.
        dlgThumbOptions->spnHorzCOunt->setValue(7);
        CurrentRotationStatus = 2;
        QTest::mouseClick(editor.btnApplytoAll, Qt::LeftButton);
        for (int n = 1; n <= 3; ++n) {
            const QString section = "Rotation_" + QString::number(n);
            EXPECT_EQ(siteFile().readString(section, "Horizontal_Thumb_Count", ""), "7") << n;
            // Each rotation keeps its own directory; only the settings are copied.
            EXPECT_EQ(siteFile().readString(section, "Rotation_Path", ""),
                      "%\\site/Rotation_" + QString::number(n));
        }
        // Rotation 1 keeps Status 1, not the 2 held by the globals, so status is never part of the
        // applied settings.
        EXPECT_EQ(siteFile().readString("Rotation_1", "Status", ""), "1");
    });
}

TEST_F(SiteEditorTest, CopiedSettingsBelongToTheCurrentRotationWhenItIsSaved) {
    data.write("options.ini", "[Options]\r\nUseRotations=True\r\n");
    data.write("sites.ini", "[Sites]\r\nSite_1=Garden\r\nSite_2=Beach\r\n");
    QDir().mkpath(data.file("site/Rotation_1"));
    QDir().mkpath(data.file("beach/Rotation_1"));
    data.write("Site_1.ini", "[General]\r\nName=Garden\r\nPath=%\\site\\\r\nRotationCount=1\r\n"
                             "[Rotation_1]\r\nRotation_Path=%\\site\\Rotation_1\r\nThumb_Width=100\r\n");
    data.write("Site_2.ini", "[General]\r\nName=Beach\r\nPath=%\\beach\\\r\nRotationCount=1\r\n"
                             "[Rotation_1]\r\nRotation_Path=%\\beach\\Rotation_1\r\nThumb_Width=420\r\n"
                             "Vertical_Thumb_Count=9\r\n");
    startProgram();
    clickSite("Site_1");
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        // The dialog opens on the current site; calling setCurrentIndex alone does not emit
        // activated, so the signal is emitted by hand to load Beach's rotations.
        script.onDialog([&](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>();
            auto* list = d.findChild<QListWidget*>();
            EXPECT_EQ(combo->currentText(), "Garden");
            combo->setCurrentIndex(1);
            emit combo->activated(1);
            EXPECT_EQ(list->count(), 1);
            list->setCurrentRow(0);
            d.done(platform::mrOk);
            return d.result();
        });
        QTest::mouseClick(editor.btnCopyFrom, Qt::LeftButton);
        // Beach's values are now in the controls, while the group title still names Garden's
        // Rotation 1.
        EXPECT_EQ(dlgThumbOptions->SpnThumbW->value(), 420);
        EXPECT_EQ(dlgThumbOptions->spnVertCOunt->value(), 9);
        EXPECT_EQ(editor.grpRotations->title(), "Rotation 1");
    });
    // On close the copied width is saved into Garden's rotation, which keeps its own
    // Rotation_Path.
    EXPECT_EQ(siteFile().readString("Rotation_1", "Thumb_Width", ""), "420");
    EXPECT_EQ(siteFile().readString("Rotation_1", "Rotation_Path", ""), "%\\site/Rotation_1");
}

TEST_F(SiteEditorTest, DroppedImagesAreCopiedOrRefusedAndTheListFollows) {
    startWithSite(true);
    const QString outside = data.path() + "incoming/";
    QDir().mkpath(outside);
    writeJpeg(outside + "image.jpeg");
    data.write("incoming/readme.txt", "not an image");
    writeJpeg(outside + "second.jpg", Qt::red);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        EXPECT_EQ(CurrentRotationStatus, 1);  // a status of 0 becomes 1 once the list is read
        // OK dismisses the unsupported-format box, and the drop continues with the next file.
        script.answer(MessageResult::OK);     // go on after the unsupported file
        editor.DropFileTarget1Drop({outside + "image.jpeg", outside + "readme.txt", outside + "second.jpg"});
        EXPECT_EQ(script.texts(), QStringList{"The file, " + outside + "readme.txt, is not a supported image format"});
        // Only the two images were copied; the text file was refused and is not listed.
        EXPECT_EQ(editor.FileBox->fileNames(), (QStringList{"image.jpeg", "second.jpg"}));
        EXPECT_EQ(editor.lblfilecount->text(), "2 Images");
        // Equal sizes show that the JPEG was copied as it is, not re-encoded.
        EXPECT_EQ(QFileInfo(siteDir + "Rotation_1/image.jpeg").size(), QFileInfo(outside + "image.jpeg").size());

        // Dropping an existing name asks; No skips it and the next file follows.
        script.clear();
        // No declines the overwrite, so the existing second.jpg is left untouched.
        script.answer(MessageResult::No);
        editor.DropFileTarget1Drop({outside + "second.jpg"});
        EXPECT_EQ(script.lastText(), "A file by the name of " + siteDir +
                                         "Rotation_1/second.jpg already exists.  Are you sure you want to "
                                         "overwrite it?");

        // A file of the rotation dropped on its own list stops the drop.
        script.clear();
        script.answer(MessageResult::OK);
        // The rotation's own file comes first, so the drop stops there and readme.txt is never
        // reached; there is exactly one box.
        editor.DropFileTarget1Drop({siteDir + "Rotation_1/image.jpeg", outside + "readme.txt"});
        ASSERT_EQ(script.requests().size(), 1u);
        EXPECT_EQ(script.requests()[0].caption, "DropSource Demo");
        EXPECT_EQ(script.lastText(), "The destination folder is the same as the source!");
    });
}

TEST_F(SiteEditorTest, TheDeleteKeyRemovesSelectedImagesAfterConfirmation) {
    startWithSite(true);
    QDir().mkpath(siteDir + "Rotation_1");
    // Three files are written, and the list shows all three.
    for (const char* name : {"a.jpg", "b.jpg", "c.gif"}) writeJpeg(siteDir + "Rotation_1/" + name);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        ASSERT_EQ(editor.FileBox->count(), 3);
        // With one file selected, the confirmation names that file.
        editor.FileBox->item(0)->setSelected(true);
        script.answer(MessageResult::Yes);
        QTest::keyClick(editor.FileBox, Qt::Key_Delete);
        EXPECT_EQ(script.lastText(), "Are you sure you want to delete the file, a.jpg?");
        EXPECT_FALSE(QFileInfo::exists(siteDir + "Rotation_1/a.jpg"));

        // Two files remain after the first delete, so the confirmation asks about "these 2 files";
        // No keeps both.
        editor.FileBox->selectAll();
        script.answer(MessageResult::No);
        QTest::keyClick(editor.FileBox, Qt::Key_Delete);
        EXPECT_EQ(script.lastText(), "Are you sure you want to delete these 2 files?");
        EXPECT_EQ(editor.FileBox->count(), 2);
    });
}

TEST_F(SiteEditorTest, BuildChecksRefuseMissingPiecesInOrder) {
    startWithSite(true);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        // The template path does not exist, so Build refuses at the first check.
        editor.cmbstyle->setCurrentText(data.path() + "missing.htm");
        script.answer(MessageResult::OK);
        QTest::mouseClick(editor.btnbuild, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), "You have not specified a HTML template file for your thumbnail page or the "
                                     "file cannot be located!");

        // A template that exists lets Build get past the template check and reach the header
        // check.
        const QString style = data.write("Styles/mine.htm", "<html><body>***CONTENT***</body></html>");
        editor.cmbstyle->setCurrentText(style);
        // Index 1 switches header and footer on and enables the header edit button.
        editor.cmbHeader->setCurrentIndex(1);
        editor.cmbFooter->setCurrentIndex(1);
        EXPECT_TRUE(editor.btneditheader->isEnabled());
        script.answer(MessageResult::OK);
        QTest::mouseClick(editor.btnbuild, Qt::LeftButton);
        // The header is checked before the footer, so the footer message appears only once the
        // header has HTML.
        EXPECT_EQ(script.lastText(), "You have elected to insert a header, but have not provided any HTML!");
        editor.edtheaderhtml->setText("<b>Top</b>");
        script.answer(MessageResult::OK);
        QTest::mouseClick(editor.btnbuild, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), "You have elected to insert a footer, but have not provided any HTML!");
        // With the footer switched off, the next Build reaches the question about an empty
        // rotation.
        editor.cmbFooter->setCurrentIndex(0);

        // No images: pages without thumbnails, but only for a whole number above 0.
        script.answer(MessageResult::Yes);
        script.onDialog([](QDialog& d) {
            auto& input = dynamic_cast<QInputDialog&>(d);
            EXPECT_EQ(input.windowTitle(), "Number of Pages");
            EXPECT_EQ(input.textValue(), "10");
            // The prompt offers 10; 0 is not a whole number above 0, so it is refused.
            input.setTextValue("0");
            return int(QDialog::Accepted);
        });
        script.answer(MessageResult::OK);
        QTest::mouseClick(editor.btnbuild, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), "You failed to enter a valid number");
        // The refusal leaves thumbnail-less mode switched off.
        EXPECT_FALSE(NoThumbnailMode);
    });
}

TEST_F(SiteEditorTest, HeaderAndFooterAreEditedAsSnippetOrListFile) {
    startWithSite(true);
    const QString list = data.write("headers.txt", "<p>one</p>\r\n");
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        // Header index 1 uses one snippet on every page; footer index 2 uses a list file with one
        // entry per page.
        editor.cmbHeader->setCurrentIndex(1);
        editor.cmbFooter->setCurrentIndex(2);
        // The same header on every page: the snippet composer.
        script.onDialog([](QDialog& d) {
            auto& composer = dynamic_cast<TdlgNewHeaderFooter&>(d);
            EXPECT_EQ(composer.windowTitle(), "Edit Header");
            EXPECT_TRUE(composer.rdbRawHTML->isChecked());
            composer.edtRawHTML->setText("<b>Top</b>");
            QTest::mouseClick(composer.BitBtn1, Qt::LeftButton);
            return d.result();
        });
        // A different footer on each page: the list editor loads the chosen file and adds a link.
        script.onDialog([&](QDialog& d) {
            auto& editorOfList = dynamic_cast<TdlgHeaderFooter&>(d);
            EXPECT_EQ(editorOfList.windowTitle(), "Edit Footer List");
            // The suggested list file is named after the site, inside the data directory.
            EXPECT_EQ(editorOfList.edtheaderfile->text(), data.path() + "Site_1_Footers.txt");
            // A nested handler answers the file chooser that the load button opens.
            script.onDialog([&](QDialog& chooser) {
                dynamic_cast<QFileDialog&>(chooser).selectFile(list);
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(editorOfList.btnloadfromfile, Qt::LeftButton);
            script.onDialog([](QDialog& c) {
                auto& composer = dynamic_cast<TdlgNewHeaderFooter&>(c);
                EXPECT_EQ(composer.windowTitle(), "Edit Footer");
                composer.rdbtextlink->setChecked(true);
                composer.edttext->setText("Home");
                // The link text has spaces around it; the stored line shows them trimmed.
                composer.edttextlink->setText(" index.htm ");
                QTest::mouseClick(composer.BitBtn1, Qt::LeftButton);
                return c.result();
            });
            QTest::mouseClick(editorOfList.btnadd, Qt::LeftButton);
            // BitBtn3 closes the list editor; the file on disk then holds the original line plus
            // the new link.
            QTest::mouseClick(editorOfList.BitBtn3, Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(editor.btneditheader, Qt::LeftButton);
        QTest::mouseClick(editor.btneditfooter, Qt::LeftButton);
        EXPECT_EQ(editor.edtheaderhtml->text(), "<b>Top</b>");
        EXPECT_EQ(editor.edtfooterfile->text(), list);
    });
    // The new link is added after the existing line with CRLF, as an A HREF line.
    EXPECT_EQ(data.read("headers.txt"), "<p>one</p>\r\n<A HREF=\"index.htm\">Home</A>\r\n");
    // Stored with the rotation when the editor closes.
    EXPECT_EQ(siteFile().readString("Rotation_1", "Header_HTML", ""), "<b>Top</b>");
    // The footer file is stored relative to the data directory with the "%\" prefix.
    EXPECT_EQ(siteFile().readString("Rotation_1", "Footer_File", ""), "%\\headers.txt");
}

TEST_F(SiteEditorTest, PreviewFollowsTheBuiltStatusAndViewPageTheTemplateText) {
    startWithSite(true);
    MessageScript script;
    inEditor(script, [&](TdlgEditSite& editor) {
        EXPECT_FALSE(editor.btnpreview->isEnabled());
        CurrentRotationStatus = 2;
        // Refreshes the label and the buttons from the globals after the status was set by hand.
        editor.Displaycurrentstatus();
        EXPECT_TRUE(editor.btnpreview->isEnabled());
        EXPECT_EQ(editor.lblstatus->text(), "This Rotation has been built");
        // View Page needs a template name; an empty one disables it, and any path enables it
        // again.
        editor.cmbstyle->setCurrentText(QString());
        EXPECT_FALSE(editor.btnviewhtml->isEnabled());
        editor.cmbstyle->setCurrentText("/somewhere/t.htm");
        EXPECT_TRUE(editor.btnviewhtml->isEnabled());
    });
    // The built status set by hand reached the file when the editor closed.
    EXPECT_EQ(siteFile().readString("Rotation_1", "Status", ""), "2");
}

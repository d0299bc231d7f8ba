// Drop and Delete on the photo list reach only the rotation's own folder. A rotation stored as a
// link or a bind mount of another site's rotation, or as one of the folders the programs ship,
// takes no photo and loses none: the user is told whose files those are, and the other site's
// files and the data directory keep every byte. Run in a mount namespace of the test's own.
#include "components/file_list_box.h"
#include "tests/site_manager/mount_namespace.h"
#include "tests/site_manager/owners_fixture.h"

#include <QTemporaryDir>

using platform::MessageResult;
using testing_support::Mounts;
using testing_support::treeContents;

class PhotoListEscapesInNamespace : public OwnersTest {
    void TestBody() override;
};
const bool photoListEscapesRegistered = testing_support::registerInOwnMountNamespace<PhotoListEscapesInNamespace>(
    "PhotoListEscapesInNamespace", "OtherOwnersKeepEveryByte", __FILE__, __LINE__);

TEST(PhotoListEscapes, DropAndDeleteStayInTheRotationsOwnFolder) {
    testing_support::runInOwnMountNamespace("PhotoListEscapesInNamespace.OtherOwnersKeepEveryByte", 120000);
}

void PhotoListEscapesInNamespace::TestBody() {
    ASSERT_TRUE(testing_support::inOwnMountNamespace()) << "not in a mount namespace of its own";
    enum class Way { Link, BindMount, Stored };
    const struct {
        const char* what;
        Way way;               // how Alpha's rotation comes to be another owner's folder
        const char* rotation;  // Alpha's rotation as stored
        bool drop;             // else Delete of every photo listed
        const char* owner;
    } rows[] = {
        {"drop on a link to another site's rotation", Way::Link, "%\\alpha\\Rotation_1\\", true,
         "rotation 1 of the site, Beta,"},
        {"drop on a bind mount of another site's rotation", Way::BindMount, "%\\alpha\\Rotation_1\\", true,
         "rotation 1 of the site, Beta,"},
        {"drop on the Styles folder", Way::Stored, "%\\Styles\\", true, "the Styles folder of Lumenfold Pro"},
        {"drop on the navgraph folder", Way::Stored, "%\\navgraph\\", true, "the navgraph folder of Lumenfold Pro"},
        {"Delete on a link to another site's rotation", Way::Link, "%\\alpha\\Rotation_1\\", false,
         "rotation 1 of the site, Beta,"},
        {"Delete on a bind mount of another site's rotation", Way::BindMount, "%\\alpha\\Rotation_1\\", false,
         "rotation 1 of the site, Beta,"},
        {"Delete on the Styles folder", Way::Stored, "%\\Styles\\", false, "the Styles folder of Lumenfold Pro"},
        {"Delete on the navgraph folder", Way::Stored, "%\\navgraph\\", false, "the navgraph folder of Lumenfold Pro"},
    };
    QTemporaryDir outside;
    const QString dropped = outside.path() + "/dropped.jpg";
    writePhoto(dropped, 200);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramGlobals();
        for (const char* folder : {"alpha", "beta", "Styles", "navgraph"}) QDir(data.file(folder)).removeRecursively();
        data.write("options.ini", "[Options]\r\nUseRotations=True\r\nUseThumbsDirectory=True\r\n");
        data.write("sites.ini", "[Sites]\r\nSite_1=Alpha\r\nSite_2=Beta\r\n");
        data.write("Site_1.ini", QByteArray("[General]\r\nName=Alpha\r\nPath=%\\alpha\\\r\nRotationCount=1\r\n") +
                                     "[Rotation_1]\r\nRotation_Path=" + row.rotation + "\r\n");
        data.write("Site_2.ini",
                   "[General]\r\nName=Beta\r\nPath=%\\beta\\\r\nRotationCount=1\r\n"
                   "[Rotation_1]\r\nRotation_Path=%\\beta\\Rotation_1\\\r\n");
        writePhoto(data.file("beta/Rotation_1/b.jpg"), 10);
        data.write("beta/Rotation_1/thumbs/b_thb.jpg", "beta thumbnail");
        data.write("beta/Rotation_1/b.html", "beta's display page");
        writePhoto(data.file("Styles/background.jpg"), 40);
        data.write("Styles/Sample_With_Index.htm", "<html>***CONTENT***</html>");
        data.write("navgraph/Index.gif", "GIF89a navigation graphic");
        data.write("navgraph/Next.gif", "GIF89a navigation graphic");
        Mounts mounts;
        QDir().mkpath(data.file("alpha"));
        if (row.way == Way::Link) ASSERT_TRUE(QFile::link(data.file("beta/Rotation_1"), data.file("alpha/Rotation_1")));
        if (row.way == Way::BindMount)
            ASSERT_TRUE(mounts.bind(data.file("beta/Rotation_1"), data.file("alpha/Rotation_1")));
        // What the program keeps of its own (the options, the recent lists, the rotation's settings) aside.
        const auto kept = [&] {
            QStringList tree = treeContents(data.path());
            tree.removeIf([](const QString& e) {
                return e.startsWith("options.ini:") || e.startsWith("Site_1.ini:") || e.startsWith("recent_");
            });
            return tree;
        };
        const QStringList before = kept();

        startProgram();
        clickSite("Site_1");
        testing_support::MessageScript script;
        inEditor(script, [&](TdlgEditSite& editor) {
            ASSERT_GT(editor.FileBox->count(), 0);
            if (row.drop) {
                script.answer(MessageResult::OK);
                editor.DropFileTarget1Drop({dropped});
            } else {
                // Yes answers the question a Delete asks before it deletes anything.
                script.answer(MessageResult::Yes);
                editor.FileBox->selectAll();
                QTest::keyClick(editor.FileBox, Qt::Key_Delete);
            }
        });
        stopProgram();
        // Each row runs to its end, so that every one of them is seen to hold or fail.
        const QString told = script.texts().join("\n");
        EXPECT_EQ(script.texts().size(), 1) << told.toStdString();
        EXPECT_TRUE(told.startsWith("Changing the images in ")) << told.toStdString();
        EXPECT_TRUE(told.contains(QString(" would overwrite the files of ") + row.owner)) << told.toStdString();
        EXPECT_TRUE(told.endsWith("!  Nothing has been changed.")) << told.toStdString();
        const QStringList after = kept();
        QStringList changed;
        for (const QString& entry : before + after)
            if (before.contains(entry) != after.contains(entry))
                changed << (after.contains(entry) ? "+ " : "- ") + entry.left(80);
        EXPECT_TRUE(changed.isEmpty()) << changed.join("\n").toStdString();
    }
}

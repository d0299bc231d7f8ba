// The gate into a site's folders: it opens only what the owners allow the site, and once open it
// writes only into the folder it judged, whatever is swapped in on the way meanwhile.
#include "site_manager/gated_replacements.h"
#include "site_manager/site_folder_gate.h"
#include "site_manager/site_paths.h"
#include "platform/file_replacement.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/temp_data_dir.h"
#include "tests/common/tree_contents.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::treeContents;
using Use = SiteFolderGate::Use;
using Why = SiteFolderGate::Refusal::Why;

namespace {

class SiteFolderGateTest : public ::testing::Test {
protected:
    // Alpha (Site_1) and Beta (Site_2), one rotation each, with a shipped Styles folder.
    void SetUp() override {
        initDataDirectory();
        data.write("sites.ini", "[Sites]\r\nSite_1=Alpha\r\nSite_2=Beta\r\n");
        data.write("Site_1.ini", "[General]\r\nName=Alpha\r\nPath=%\\alpha\\\r\nRotationCount=1\r\n");
        data.write("Site_2.ini", "[General]\r\nName=Beta\r\nPath=%\\beta\\\r\nRotationCount=1\r\n");
        data.write("alpha/Rotation_1/a.jpg", "alpha photo");
        data.write("alpha/Rotation_1/thumbs/a_thb.jpg", "alpha thumbnail");
        data.write("beta/Rotation_1/b.jpg", "beta photo");
        data.write("beta/Rotation_1/thumbs/b_thb.jpg", "beta thumbnail");
        data.write("Styles/Sample.htm", "shipped template");
    }

    SiteFolderGate::Opening open(const QString& folder, Use use, qint64 rotation = 1,
                                 FolderRole role = FolderRole::RotationFolder) {
        return SiteFolderGate::open(FolderOwners::read(), "Site_1", rotation, role, folder, use);
    }

    testing_support::TempDataDir data;
};

TEST_F(SiteFolderGateTest, OpensOnlyWhatTheOwnersAllowTheSite) {
    const struct {
        const char* what;
        const char* folder;  // as stored
        const char* linkTo;  // made a link to this folder of the data directory, or none
        Use use;
        Why refused;            // None: a gate opens
        const char* ownerName;  // the other owner named
    } rows[] = {
        {"its own rotation", "%\\alpha\\Rotation_1\\", nullptr, Use::Write, Why::None, ""},
        {"a link to another site's rotation", "%\\alpha\\Rotation_2\\", "beta/Rotation_1", Use::Write, Why::OtherOwner,
         "rotation 1 of the site, Beta,"},
        {"a link to another site's thumbs", "%\\alpha\\Rotation_2\\", "beta/Rotation_1/thumbs", Use::Write,
         Why::OtherOwner, "rotation 1 of the site, Beta,"},
        {"a shipped folder", "%\\Styles\\", nullptr, Use::Write, Why::OtherOwner, "the Styles folder of Lumenfold Pro"},
        {"the data directory", "%\\", nullptr, Use::Write, Why::OtherOwner, "the data directory of Lumenfold Pro"},
        {"a folder that is not there", "%\\alpha\\Rotation_9\\", nullptr, Use::Write, Why::Missing, ""},
        {"a new rotation", "%\\alpha\\new\\Rotation_2\\", nullptr, Use::NewRotation, Why::None, ""},
        {"a new rotation inside another site's", "%\\beta\\Rotation_1\\Rotation_2\\", nullptr, Use::NewRotation,
         Why::OtherOwner, "rotation 1 of the site, Beta,"},
        {"its own rotation, deleted", "%\\alpha\\Rotation_1\\", nullptr, Use::Delete, Why::None, ""},
        {"another site's rotation, deleted", "%\\beta\\Rotation_1\\", nullptr, Use::Delete, Why::MustStay, ""},
        {"nothing to delete", "%\\alpha\\Rotation_9\\", nullptr, Use::Delete, Why::Missing, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString onDisk = fixpath(row.folder, false);
        if (row.linkTo) {
            ASSERT_TRUE(QFile::link(data.file(row.linkTo), onDisk));
        }
        const QStringList betaBefore = treeContents(data.file("beta"));
        const QStringList stylesBefore = treeContents(data.file("Styles"));

        auto opening = open(row.folder, row.use);
        EXPECT_EQ(opening.refusal.why, row.refused);
        EXPECT_EQ(opening.gate.has_value(), row.refused == Why::None);
        EXPECT_EQ(opening.refusal.owner ? describeOwner(*opening.refusal.owner) : QString(), row.ownerName);
        if (row.refused == Why::MustStay) {
            EXPECT_EQ(opening.refusal.reason, "is used by the site, Beta, as its rotation directory");
        }
        if (opening.gate && row.use == Use::Delete) {
            EXPECT_TRUE(opening.gate->deleteFolder().whole());
            EXPECT_FALSE(QFileInfo::exists(onDisk));
        } else if (opening.gate) {
            EXPECT_TRUE(opening.gate->writeFile("new.jpg", "written"));
            EXPECT_EQ(testing_support::readFile(onDisk + "/new.jpg"), "written");
            EXPECT_TRUE(opening.gate->entryNames().contains("new.jpg"));
        }
        EXPECT_EQ(treeContents(data.file("beta")), betaBefore);
        EXPECT_EQ(treeContents(data.file("Styles")), stylesBefore);
        if (row.linkTo) QFile::remove(onDisk);
    }
}

// What is swapped in after the gate opened is never written through: the folder itself moved
// away and replaced by a link keeps taking the writes, and a sub-folder swapped for a link or
// reached through ".." ends them.
TEST_F(SiteFolderGateTest, ASwapAfterOpeningEndsTheWriteInsteadOfRedirectingIt) {
    const struct {
        const char* what;
        const char* swapped;  // below alpha/, moved aside and replaced by a link to Beta's folder
        const char* betaFolder;
        const char* written;  // below the gate's folder
        bool writes;          // into the folder the gate opened, wherever it is now
    } rows[] = {
        {"the rotation folder", "Rotation_1", "beta/Rotation_1", "new.jpg", true},
        {"its thumbs", "Rotation_1/thumbs", "beta/Rotation_1/thumbs", "thumbs/new_thb.jpg", false},
        {"a way out by \"..\"", nullptr, nullptr, "../../beta/Rotation_1/new.jpg", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto opening = open("%\\alpha\\Rotation_1\\", Use::Write);
        ASSERT_TRUE(opening.gate);
        const SiteFolderGate& gate = *opening.gate;
        const QStringList betaBefore = treeContents(data.file("beta"));
        QString moved;
        if (row.swapped) {
            moved = data.file(QString("alpha/moved"));
            ASSERT_TRUE(QDir().rename(data.file(QString("alpha/") + row.swapped), moved));
            ASSERT_TRUE(QFile::link(data.file(row.betaFolder), data.file(QString("alpha/") + row.swapped)));
        }
        EXPECT_EQ(gate.writeFile(row.written, "written"), row.writes);
        EXPECT_EQ(gate.copyFile(data.file("beta/Rotation_1/b.jpg"), row.written), row.writes);
        EXPECT_EQ(gate.rename(row.written, "renamed.jpg"), row.writes);
        EXPECT_FALSE(gate.removeFile(row.written));
        EXPECT_EQ(treeContents(data.file("beta")), betaBefore);
        if (row.writes) {
            EXPECT_EQ(testing_support::readFile(data.file("alpha/moved/renamed.jpg")), "beta photo");
        }
        if (row.swapped) {
            QFile::remove(data.file(QString("alpha/") + row.swapped));
            ASSERT_TRUE(QDir().rename(moved, data.file(QString("alpha/") + row.swapped)));
        }
    }
}

}  // namespace

// A delete empties the folder it judged, through the folder it holds open, and removes its name
// only while the name still leads to that folder: a link to another site's folder put in its place
// meanwhile is neither followed nor removed.
TEST_F(SiteFolderGateTest, ADeleteTakesOnlyTheFolderItJudged) {
    const struct {
        const char* what;
        bool swapped;
    } rows[] = {
        {"nothing swapped", false},
        {"swapped for a link to another site's rotation", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        data.write("alpha/Rotation_1/a.jpg", "alpha photo");
        data.write("alpha/Rotation_1/thumbs/a_thb.jpg", "alpha thumbnail");
        auto opening = open("%\\alpha\\Rotation_1\\", Use::Delete);
        ASSERT_TRUE(opening.gate);
        const QStringList betaBefore = treeContents(data.file("beta"));
        if (row.swapped) {
            ASSERT_TRUE(QDir().rename(data.file("alpha/Rotation_1"), data.file("alpha/moved")));
            ASSERT_TRUE(QFile::link(data.file("beta/Rotation_1"), data.file("alpha/Rotation_1")));
        }
        const platform::TreeDeletion deletion = opening.gate->deleteFolder();
        EXPECT_EQ(deletion.whole(), !row.swapped);
        EXPECT_EQ(treeContents(data.file("beta")), betaBefore);
        EXPECT_EQ(QFileInfo(data.file("alpha/Rotation_1")).isSymLink(), row.swapped);
        // The folder judged was emptied wherever it went.
        EXPECT_EQ(treeContents(data.file("alpha")),
                  row.swapped ? QStringList({"Rotation_1/", "moved/"}) : QStringList());
        QFile::remove(data.file("alpha/Rotation_1"));
        QDir().rmdir(data.file("alpha/moved"));
    }
}

// The folders a Make gate made go again when the action they were made for does not happen, as
// long as nothing was put in them; what stood there before stays.
TEST_F(SiteFolderGateTest, MadeFoldersGoAgainOnlyWhileEmpty) {
    const struct {
        const char* what;
        const char* written;  // below the new folder, or none
        const char* left;     // what alpha/ holds afterwards
    } rows[] = {
        {"nothing written", nullptr, ""},
        {"a file written", "kept.jpg", "new/,new/deeper/,new/deeper/kept.jpg: kept"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(data.file("alpha")).removeRecursively();
        QDir().mkpath(data.file("alpha"));
        auto opening = open("%\\alpha\\new\\deeper\\", Use::Make);
        ASSERT_TRUE(opening.gate);
        EXPECT_TRUE(QFileInfo(data.file("alpha/new/deeper")).isDir());
        if (row.written) {
            ASSERT_TRUE(opening.gate->writeFile(row.written, "kept"));
        }
        opening.gate->removeMadeFolders();
        EXPECT_EQ(treeContents(data.file("alpha")), QString(row.left).split(',', Qt::SkipEmptyParts));
    }
}

// A batch of replacements in a gated folder (targets named below it) replaces no target before its one sync: until
// finish() the old files keep their bytes beside the new temporaries, which a failed sync or a
// discard removes.
TEST_F(SiteFolderGateTest, ABatchReplacesItsTargetsOnlyAfterItsSync) {
    const QString folder = data.file("alpha/Rotation_1/");
    const auto entries = [&] { return QDir(folder + "thumbs").entryList(QDir::Files | QDir::Hidden); };
    for (const std::string ending : {"finish", "failed sync", "discard"}) {
        data.write("alpha/Rotation_1/thumbs/a_thb.jpg", "old thumb");
        data.write("alpha/Rotation_1/thumbs/b_thb.jpg", "old other");
        SiteFolderGate::Opening opening = open("%\\alpha\\Rotation_1\\", Use::Write);
        ASSERT_TRUE(opening.gate) << ending;
        GatedReplacements batch(*opening.gate);
        ASSERT_TRUE(batch.write("new thumb", "thumbs/a_thb.jpg") &&
                    batch.write("new other", "thumbs/b_thb.jpg"));
        const QStringList pending = entries();
        ASSERT_EQ(pending.size(), 4) << ending;
        for (const QString& name : pending)
            EXPECT_EQ(platform::isReplacementTemporaryName(name), name.startsWith(".~")) << name.toStdString();
        EXPECT_EQ(data.read("alpha/Rotation_1/thumbs/a_thb.jpg") + data.read("alpha/Rotation_1/thumbs/b_thb.jpg"),
                  "old thumbold other");
        if (ending == "finish")
            EXPECT_TRUE(batch.finish().isEmpty());
        else if (ending == "failed sync")
            EXPECT_EQ(testing_support::runWithFailingFileSystemSync([&] { return batch.finish(); }).size(), 2);
        else
            batch.discard();
        EXPECT_EQ(entries(), (QStringList{"a_thb.jpg", "b_thb.jpg"})) << ending;
        const QByteArray expected = ending == "finish" ? "new thumbnew other" : "old thumbold other";
        EXPECT_EQ(data.read("alpha/Rotation_1/thumbs/a_thb.jpg") + data.read("alpha/Rotation_1/thumbs/b_thb.jpg"),
                  expected)
            << ending;
    }
}

// Only the rotation's own files go live: a folder of it that is, or is a mount of, the data
// directory or another site's folder publishes nothing, while the rest of the site goes live and
// the other owners' files stay as they were. The mounts are made in a mount namespace of the
// test's own.
#include "tests/rotation_tool/spindleway_process.h"
#include "tests/site_manager/mount_namespace.h"

#include <QRegularExpression>
#include <functional>

using testing_support::Mounts;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::SpindlewayData;
using testing_support::treeContents;
using testing_support::writeFile;

namespace {

// Garden (rotating, position 2 of two rotations in root/garden/) goes live into root/www/; Alpha,
// which does not rotate, keeps its built rotation in root/alpha/.
void addGardenAndAlpha(const SpindlewayData& data) {
    const QByteArray root = data.root().toUtf8();
    writeFile(data.path() + "sites.ini", "[Sites]\r\nSite_1=Garden\r\nSite_2=Alpha\r\n");
    writeFile(data.path() + "Site_1.ini", "[General]\r\nName=Garden\r\nPath=" + root + "garden/\r\nLivePath=" + root +
                                              "www/\r\nAutoRotate=True\r\nRotationCount=2\r\n"
                                              "CurrentRotationPosition=2\r\n[Rotation_1]\r\nRotation_Path=" +
                                              root + "garden/R1/\r\n[Rotation_2]\r\nRotation_Path=" + root +
                                              "garden/R2/\r\n");
    writeFile(data.path() + "Site_2.ini", "[General]\r\nName=Alpha\r\nPath=" + root +
                                              "alpha/\r\nAutoRotate=False\r\nRotationCount=1\r\n"
                                              "[Rotation_1]\r\nRotation_Path=" +
                                              root + "alpha/Rotation_1/\r\n");
    writeFile(data.path() + "options.ini", "[Options]\r\nMailHost=mail.example.com\r\n");
    writeFile(data.root() + "garden/R1/Index.html", "rotation 1");
    writeFile(data.root() + "garden/R2/Index.html", "<img src=\"thumbs/b_thb.jpg\"> garden");
    writeFile(data.root() + "garden/R2/page2.html", "garden page 2");
    writeFile(data.root() + "garden/R2/b.jpg", "garden photo");
    writeFile(data.root() + "alpha/Rotation_1/Index.html", "alpha");
    writeFile(data.root() + "alpha/Rotation_1/thumbs/a_thb.jpg", "alpha thumbnail");
}

// The other owners' files: Alpha's folder and the data directory (but for Garden's own site file,
// whose position moves, and the log).
QStringList othersFiles(const SpindlewayData& data) {
    QStringList files = treeContents(data.root() + "alpha");
    for (const QString& entry : treeContents(data.path()))
        if (!entry.startsWith("Site_1.ini: ") && !entry.startsWith("log.txt: ")) files << "data: " + entry;
    return files;
}

}  // namespace

class PublishedOwnersInNamespace : public ::testing::Test {
    void TestBody() override;
};
const bool publishedOwnersRegistered = testing_support::registerInOwnMountNamespace<PublishedOwnersInNamespace>(
    "PublishedOwnersInNamespace", "OnlyTheRotationsOwnFilesGoLive", __FILE__, __LINE__);

TEST(SpindlewayPublishedOwners, OnlyTheRotationsOwnFilesGoLive) {
    testing_support::runInOwnMountNamespace("PublishedOwnersInNamespace.OnlyTheRotationsOwnFilesGoLive", 120000);
}

void PublishedOwnersInNamespace::TestBody() {
    ASSERT_TRUE(testing_support::inOwnMountNamespace()) << "not in a mount namespace of its own";
    const struct {
        const char* what;
        const char* dataDirectory;  // below the root
        std::function<bool(Mounts&, const SpindlewayData&)> arrange;
        const char* stray;  // a file of the thumbs folder, where it really lies (below the root) and why
        const char* realPath;
        const char* place;
    } rows[] = {
        {"thumbs a bind mount of the data directory", "data",
         [](Mounts& mounts, const SpindlewayData& data) {
             return mounts.bind(data.path(), data.root() + "garden/R2/thumbs");
         },
         "options.ini", "data/options.ini", "outside the rotation directory"},
        {"the data directory a folder named thumbs in the rotation", "garden/R2/thumbs",
         [](Mounts&, const SpindlewayData&) { return true; }, "options.ini", "garden/R2/thumbs/options.ini",
         "in the data directory of Lumenfold Pro"},
        {"thumbs a bind mount of another site's thumbs", "data",
         [](Mounts& mounts, const SpindlewayData& data) {
             return mounts.bind(data.root() + "alpha/Rotation_1/thumbs", data.root() + "garden/R2/thumbs");
         },
         "a_thb.jpg", "alpha/Rotation_1/thumbs/a_thb.jpg", "outside the rotation directory"},
        {"thumbs a bind mount of a bind mount of the data directory", "data",
         [](Mounts& mounts, const SpindlewayData& data) {
             return mounts.bind(data.path(), data.root() + "alias") &&
                    mounts.bind(data.root() + "alias", data.root() + "garden/R2/thumbs");
         },
         "options.ini", "data/options.ini", "outside the rotation directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SpindlewayData data(row.dataDirectory);
        addGardenAndAlpha(data);
        Mounts mounts;
        ASSERT_TRUE(row.arrange(mounts, data));
        const QStringList before = othersFiles(data);

        const RunResult run = testing_support::rotateUnattended(data);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The site's own files, and nothing of the thumbs folder.
        EXPECT_EQ(treeContents(data.root() + "www"), QStringList({"Index.html: <img src=\"thumbs/b_thb.jpg\"> garden",
                                                                  "b.jpg: garden photo", "page2.html: garden page 2"}));
        EXPECT_EQ(othersFiles(data), before);
        EXPECT_TRUE(readFile(data.path() + "Site_1.ini").contains("CurrentRotationPosition=3\r\n"));
        const QString realPath = QFileInfo(data.root() + row.realPath).canonicalFilePath();
        EXPECT_EQ(data.logLines()
                      .filter(QRegularExpression("^! .* - " + QRegularExpression::escape(
                                                                 "The file, " + data.root() + "garden/R2/thumbs/" +
                                                                 row.stray + ", of site, Garden, was not published: "
                                                                 "it really lies at " +
                                                                 realPath + ", " + row.place) +
                                                 "$"))
                      .size(),
                  1)
            << data.logLines().join("\n").toStdString();
    }
}

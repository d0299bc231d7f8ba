// Site lists and site files saved by Windows programs, in Windows-1252 or as UTF-16 (LE or BE)
// with its byte order mark, rotated by the built program: the names and relative paths read as Windows
// reads them, and the file keeps every byte but its position line.
#include "tests/common/windows_text.h"
#include "tests/rotation_tool/spindleway_process.h"

using testing_support::readFile;
using testing_support::SpindlewayData;
using testing_support::treeContents;
using testing_support::savedFile;
using testing_support::writeFile;

TEST(SpindlewaySiteFileEncodings, WindowsFilesRotateAndKeepEveryByteButThePosition) {
    const QString name = QString::fromUtf8("Tom’s Garden – €");
    for (const char* encoding : testing_support::kSiteFileEncodings) {
        SCOPED_TRACE(encoding);
        SpindlewayData data;
        // The five bytes Windows-1252 leaves unassigned stand in a comment, as a Windows editor kept them.
        const QString head =
            QString::fromUtf8("; ‘Tom’s’ “garden” \u0081\u008D\u008F\u0090\u009D\r\n[General]\r\nName=") + name +
            "\r\nPath=%\\" + name + "\\\r\nLivePath=" + data.live() +
            "\r\nAutoRotate=True\r\nRotationCount=1\r\nCurrentRotationPosition=";
        const QString tail = "\r\nUnknownKey=" + name + "\r\n";
        const auto siteFile = [&](const QString& position) { return savedFile(encoding, head + position + tail); };
        const QByteArray sites = savedFile(encoding, "[Sites]\r\nSite_1=" + name + "\r\n");
        writeFile(data.path() + "sites.ini", sites);
        writeFile(data.path() + "Site_1.ini", siteFile("1"));
        writeFile(data.path() + "options.ini", "[Options]\r\nLogging=True\r\nLogOnlyErrors=False\r\n");
        // The copied folder, named in UTF-8 as Linux names it.
        const QString rotation = data.path() + name + "/rotation_1/";
        writeFile(rotation + "Index.html", "<img src=\"photo.jpg\">");
        writeFile(rotation + "photo.jpg", "photo");

        QProcess run;
        data.prepare(run);
        run.setArguments({"/ROTATE"});
        run.start();
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EXPECT_EQ(treeContents(data.live()), (QStringList{"Index.html: <img src=\"photo.jpg\">", "photo.jpg: photo"}));
        const QStringList log = data.logLines();
        ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
        EXPECT_TRUE(log.first().startsWith("* ")) << log.first().toStdString();
        EXPECT_TRUE(log.first().endsWith(" - " + name + " sucessfully updated to rotation 1"))
            << log.first().toStdString();
        EXPECT_EQ(readFile(data.path() + "Site_1.ini"), siteFile("2"));
        EXPECT_EQ(readFile(data.path() + "sites.ini"), sites);
    }
}

// A site list written on Windows may spell a key in another case than its file: the one file that
// matches when case is ignored takes the position; with two such files nothing is written.
TEST(SpindlewaySiteFileEncodings, ASiteFileIsFoundAsWindowsFindsIt) {
    const struct {
        const char* label;
        QStringList files;
        const char* moved;  // the file whose position moves on, empty for none
    } rows[] = {
        {"only the case differs", {"Site_1.ini"}, "Site_1.ini"},
        {"two candidates", {"Site_1.ini", "SITE_1.ini"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        SpindlewayData data;
        const auto siteFile = [&](int position) {
            return "[General]\r\nName=Garden\r\nPath=%\\Garden\\\r\nLivePath=" + data.live().toUtf8() +
                   "\r\nAutoRotate=True\r\nRotationCount=1\r\nCurrentRotationPosition=" +
                   QByteArray::number(position) + "\r\n";
        };
        writeFile(data.path() + "sites.ini", "[Sites]\r\nsite_1=Garden\r\n");
        for (const QString& file : row.files) writeFile(data.path() + file, siteFile(1));
        writeFile(data.path() + "Garden/rotation_1/Index.html", "<p>one</p>");

        QProcess run;
        data.prepare(run);
        run.setArguments({"/ROTATE"});
        run.start();
        ASSERT_TRUE(run.waitForFinished(60000));
        for (const QString& file : row.files)
            EXPECT_EQ(readFile(data.path() + file), siteFile(file == row.moved ? 2 : 1)) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(data.path() + "site_1.ini"));
        EXPECT_EQ(treeContents(data.live()), *row.moved ? QStringList{"Index.html: <p>one</p>"} : QStringList());
    }
}

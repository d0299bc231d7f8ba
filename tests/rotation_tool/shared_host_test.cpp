// The built program run as a user on a shared host runs it from cron: a normal account in the web
// server's group, with its own umask. What it publishes, the web server can read; a live file or
// folder that cannot be written is named in the failure line, with the system's reason.
#include "tests/common/normal_account.h"
#include "tests/rotation_tool/spindleway_process.h"

#include <QRegularExpression>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::becomeAccount;
using testing_support::NormalAccount;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::SpindlewayData;
using testing_support::writeFile;

namespace {

const QByteArray kWebGroup = "lumenfold-web";

struct Accounts {
    NormalAccount user;  // who rotates
    NormalAccount web;   // the web server
    gid_t webGroup = 0;
};

// Both accounts in the web group, made when missing.
std::optional<Accounts> accounts() {
    const auto user = testing_support::normalAccount("lumenfold-user", {kWebGroup});
    const auto web = testing_support::normalAccount("lumenfold-www", {kWebGroup});
    const auto group = testing_support::testGroup(kWebGroup);
    if (!user || !web || !group) return std::nullopt;
    return Accounts{*user, *web, *group};
}

bool setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    return ::chown(native.constData(), uid, gid) == 0 && ::chmod(native.constData(), mode) == 0;
}

struct stat statOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Garden at position 1 of one rotation: pages and images, thumbnails too when asked; each file
// with the mode given by its name (the rest 0644).
void addGarden(const SpindlewayData& data, bool thumbnails, const QMap<QString, mode_t>& modes = {}) {
    data.addSite(1, 1);
    data.addRotationSection(1);
    QStringList files = {"Index.html", "page2.html", "img1.jpg", "img2.jpg"};
    if (thumbnails)
        files << "thumbs/img1_thb.jpg"
              << "thumbs/img2_thb.jpg";
    for (const QString& file : files) {
        writeFile(data.rotation(1) + file, file.toUtf8() + " of rotation 1\n" + QByteArray(40 * 1024, 'r'));
        ::chmod(QFile::encodeName(data.rotation(1) + file).constData(), modes.value(file, 0644));
    }
}

// The files below a folder, by relative path.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The data directory and the live directory as the user would have them: the data directory the
// user's and reachable by others (the web server walks through it to the live directory).
void handTo(const SpindlewayData& data, const NormalAccount& user) {
    ASSERT_TRUE(testing_support::giveTreeTo(data.path(), user));
    ASSERT_EQ(::chmod(QFile::encodeName(data.path()).constData(), 0711), 0);
    for (QDir up = QFileInfo(data.path().chopped(1)).dir(); !up.isRoot(); up = QFileInfo(up.path()).dir())
        ASSERT_TRUE(statOf(up.path()).st_mode & S_IXOTH) << up.path().toStdString() << " cannot be passed through";
}

RunResult rotateAs(const SpindlewayData& data, const NormalAccount& account, mode_t mask) {
    return testing_support::rotateUnattended(data, [account, mask] {
        ::umask(mask);
        becomeAccount(account);
    });
}

// Reads the files as the account would: what it gets of each, in order.
QByteArray readAs(const NormalAccount& account, const QStringList& paths, int* exitCode) {
    QProcess cat;
    cat.setChildProcessModifier([account] { becomeAccount(account); });
    cat.start("/bin/cat", paths);
    const bool ended = cat.waitForFinished(30000);
    *exitCode = ended && cat.exitStatus() == QProcess::NormalExit ? cat.exitCode() : -1;
    return cat.readAllStandardOutput();
}

QStringList errorsOf(const RunResult& run) { return QString::fromLocal8Bit(run.err).split('\n', Qt::SkipEmptyParts); }

}  // namespace

// Whatever the user's umask and whatever mode a file of the rotation has, every file published
// into a live directory shared with the web server's group can be read by the web server. The
// folders made there take the live directory's bits and its group, and no file gains write
// permission.
TEST(SpindlewaySharedHost, PublishedFilesAreReadableByTheLiveDirectorysGroup) {
    SKIP_UNLESS_ROOT("making accounts");
    const auto who = accounts();
    ASSERT_TRUE(who) << "the test accounts could not be made";
    const struct {
        const char* what;
        mode_t umask;
        QMap<QString, mode_t> modes;  // of the rotation's files; the rest 0644
    } rows[] = {
        {"umask 077, a rotation built under it, a new live directory",
         077,
         {{"Index.html", 0600},
          {"page2.html", 0600},
          {"img1.jpg", 0600},
          {"img2.jpg", 0600},
          {"thumbs/img1_thb.jpg", 0600},
          {"thumbs/img2_thb.jpg", 0600}}},
        {"a photo kept 0600 in the rotation, umask 022", 022, {{"img2.jpg", 0600}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SpindlewayData data;
        addGarden(data, true, row.modes);
        handTo(data, who->user);
        QDir().mkpath(data.live());
        ASSERT_TRUE(setOwner(data.live(), 0, who->webGroup, 02775));

        const RunResult run = rotateAs(data, who->user, row.umask);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

        const QStringList published = filesBelow(data.live());
        EXPECT_EQ(published, filesBelow(data.rotation(1)));
        QStringList paths;
        QByteArray expected;
        for (const QString& file : published) {
            paths << data.live() + file;
            expected += readFile(data.rotation(1) + file);
            const struct stat live = statOf(data.live() + file);
            EXPECT_EQ(live.st_gid, who->webGroup) << file.toStdString();
            EXPECT_EQ(live.st_mode & 0222 & ~statOf(data.rotation(1) + file).st_mode, 0u) << file.toStdString();
        }
        const struct stat thumbs = statOf(data.live() + "thumbs");
        EXPECT_EQ(thumbs.st_mode & 07777, 02775u);
        EXPECT_EQ(thumbs.st_gid, who->webGroup);
        int exitCode = -1;
        EXPECT_EQ(readAs(who->web, paths, &exitCode), expected);
        EXPECT_EQ(exitCode, 0);
    }
}

// A live file or folder that cannot be written: the run fails (exit 1) and its line names the
// live file or folder and the system's reason, in the log and on the error output.
TEST(SpindlewaySharedHost, FailureLinesNameTheLiveFileOrFolderAndWhy) {
    SKIP_UNLESS_ROOT("making accounts and mounts");
    const auto who = accounts();
    ASSERT_TRUE(who) << "the test accounts could not be made";
    enum Live { OwnedByAnother, FullFileSystem, ReadOnlyFileSystem };
    const struct {
        const char* what;
        Live live;
        QString line;  // a pattern; %1: the live directory
    } rows[] = {
        {"a live directory of another account", OwnedByAnother,
         "Could not write into the folder, %1, for site, Garden: Permission denied!"},
        {"a live file system that fills up", FullFileSystem,
         "Could not write the live file, %1[^,/]+, for site, Garden: No space left on device!"},
        {"a read-only live file system", ReadOnlyFileSystem,
         "Could not write into the folder, %1, for site, Garden: Read-only file system!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SpindlewayData data;
        addGarden(data, false);
        writeFile(data.path() + "options.ini", "[Options]\r\nLogging=True\r\n");
        QDir().mkpath(data.live());
        RunResult run;
        if (row.live == OwnedByAnother) {
            handTo(data, who->user);
            ASSERT_TRUE(setOwner(data.live(), who->web.uid, who->web.gid, 0755));
            run = rotateAs(data, who->user, 022);
        } else {
            // Room for the pages, not for the images too; mounted in the run's own mount namespace.
            const std::string live = QFile::encodeName(data.live()).toStdString();
            const unsigned long flags = row.live == ReadOnlyFileSystem ? MS_RDONLY : 0;
            run = testing_support::rotateUnattended(data, [live, flags] {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("lumenfold-test", live.c_str(), "tmpfs", flags, "size=100k") != 0)
                    ::_exit(98);
            });
            ASSERT_NE(run.exitCode, 98) << "the run's mount namespace could not be made";
        }
        EXPECT_EQ(run.exitCode, 1);
        const QRegularExpression line("^! .* - " +
                                      row.line.arg(QRegularExpression::escape(data.live().chopped(1)) + "/") + "$");
        // Files copied side by side may each find the file system full: each is named.
        EXPECT_FALSE(errorsOf(run).filter(line).isEmpty()) << run.err.toStdString();
        EXPECT_FALSE(data.logLines().filter(line).isEmpty()) << data.logLines().join("\n").toStdString();
        EXPECT_EQ(errorsOf(run).filter(" - Could not copy the file, ").size(), 0) << run.err.toStdString();
        EXPECT_EQ(data.storedPosition(), "1");
    }
}

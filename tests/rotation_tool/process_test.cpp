// The built program, run as a scheduler would run it: unattended, without a display. What goes
// live from a rotation that is the site directory itself, and what the scheduler hears.
#include "rotation_tool/run_mode.h"
#include "tests/common/normal_account.h"
#include "tests/rotation_tool/spindleway_process.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::NormalAccount;
using testing_support::readFile;
using testing_support::SpindlewayData;
using testing_support::treeContents;
using testing_support::writeFile;

namespace {

// Garden's rotation 1 is its site directory: it holds rotation 2, the user's own folder and
// assets the pages do not use beside the gallery. Kitchen does not rotate.
void addGardenAndKitchen(const SpindlewayData& data, bool rotationsBuilt) {
    const QString site = data.path() + "Garden/";
    writeFile(data.path() + "sites.ini", "[Sites]\r\nSite_1=Garden\r\nSite_2=Kitchen\r\n");
    writeFile(data.path() + "Site_1.ini",
              "[General]\r\nName=Garden\r\nPath=%\\Garden\r\nLivePath=" + data.live().toUtf8() +
                  "\r\nAutoRotate=True\r\nRotationCount=2\r\nCurrentRotationPosition=1\r\n"
                  "[Rotation_1]\r\nRotation_Path=%\\Garden\\\r\n"
                  "[Rotation_2]\r\nRotation_Path=%\\Garden\\Rotation_2\\\r\n");
    writeFile(data.path() + "Site_2.ini", "[General]\r\nName=Kitchen\r\nPath=%\\Kitchen\r\nAutoRotate=False\r\n");
    const QString first = rotationsBuilt ? "Index.html" : "Unbuilt.html";
    writeFile(site + first,
              "<html><head><link rel=\"stylesheet\" href=\"css/site.css\"></head><body "
              "background=\"img/paper.gif\"><a href=\"a.html\"><img src=\"thumbs/a_thb.jpg\"></a>"
              "<img src=\"img/icons/Next.gif?v=2\"><img src=\"Rotation_2/b.jpg\">"
              "<img src=\"private/../a.jpg\"><img src=\"../outside.jpg\"><img src=\"img/missing.gif\">"
              "</body></html>");
    writeFile(site + "a.html", "<html><body><img src=\"a.jpg\"></body></html>");
    writeFile(site + "a.jpg", "photo a");
    writeFile(site + "thumbs/a_thb.jpg", "thumb a");
    writeFile(site + "css/site.css", "body {}");
    writeFile(site + "img/paper.gif", "paper");
    writeFile(site + "img/icons/next.gif", "next");  // the page spells it Next.gif
    writeFile(site + "img/unused.gif", "unused");
    writeFile(site + "private/notes.txt", "not for the web");
    writeFile(site + "Rotation_2/" + first, "rotation 2");
    writeFile(site + "Rotation_2/b.jpg", "photo b");
    writeFile(data.path() + "outside.jpg", "outside");
}

// The live site after rotation 1 went live, file by file.
QStringList gardenLive(const SpindlewayData& data) {
    const QString site = data.path() + "Garden/";
    return {"Index.html: " + QString::fromLatin1(readFile(site + "Index.html")),
            "a.html: <html><body><img src=\"a.jpg\"></body></html>",
            "a.jpg: photo a",
            "css/",
            "css/site.css: body {}",
            "img/",
            "img/icons/",
            "img/icons/next.gif: next",
            "img/paper.gif: paper",
            "thumbs/",
            "thumbs/a_thb.jpg: thumb a"};
}

// A copy of the program that is open (an interactive window nobody uses) until the test ends;
// by default run as this user, whose copies meet in the folder given.
class OpenCopy {
public:
    explicit OpenCopy(const SpindlewayData& data, const QString& instanceFolder = {},
                      const QMap<QString, QString>& variables = {}, const NormalAccount* account = nullptr) {
        data.prepare(process_, variables);
        if (account) process_.setChildProcessModifier([account] { testing_support::becomeAccount(*account); });
        process_.start();
        const QString folder = instanceFolder.isEmpty() ? data.instanceFolder() : instanceFolder;
        const QString block =
            folder + "/" + TOneInstance::KeyFor(data.programName(), data.path(), account ? account->uid : ::getuid()) +
            ".block";
        listening_ = QTest::qWaitFor([&] { return QFileInfo(block).size() > 0; }, 60000);
    }
    ~OpenCopy() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool listening() const { return listening_; }

private:
    QProcess process_;
    bool listening_ = false;
};

// Listening sockets another account keeps where the user's copies might look for a first copy:
// it answers whatever it is sent as a first copy would, and reports what it received.
class PlantedListener {
public:
    PlantedListener(const NormalAccount& account, const QStringList& socketPaths) {
        process_.setProgram("/usr/bin/python3");
        process_.setArguments(QStringList{"-c", kScript} + socketPaths);
        process_.setChildProcessModifier([&account] { testing_support::becomeAccount(account); });
        process_.start();
        (void)QTest::qWaitFor([&] { return !collect() || output_.contains("ready\n"); }, 60000);
        ready_ = output_.contains("ready\n");
    }
    ~PlantedListener() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool ready() const { return ready_; }
    // Stops listening; what each connection received, one "received <socket> <hex>" line each.
    QStringList received() {
        process_.closeWriteChannel();  // the listener ends when its input does
        process_.waitForFinished(60000);
        collect();
        return QString::fromUtf8(output_).split('\n', Qt::SkipEmptyParts).filter("received ");
    }

private:
    // False once the listener has ended.
    bool collect() {
        output_ += process_.readAllStandardOutput();
        return process_.state() != QProcess::NotRunning;
    }
    static constexpr const char* kScript = R"(
import os, selectors, socket, sys
sel = selectors.DefaultSelector()
for path in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    os.chmod(path, 0o777)
    s.listen(8)
    sel.register(s, selectors.EVENT_READ, ('listen', path))
sel.register(sys.stdin, selectors.EVENT_READ, ('input', None))
print('ready', flush=True)
while True:
    for key, _ in sel.select():
        kind, path = key.data
        if kind == 'input':
            if not os.read(0, 1): sys.exit(0)
        elif kind == 'listen':
            c, _ = key.fileobj.accept()
            sel.register(c, selectors.EVENT_READ, ('conn', path))
        else:
            data = key.fileobj.recv(65536)
            if not data:
                sel.unregister(key.fileobj)
                key.fileobj.close()
                continue
            print('received', path, data.hex(), flush=True)
            key.fileobj.sendall(b'A')
)";
    QProcess process_;
    QByteArray output_;
    bool ready_ = false;
};

// A folder made for the account with the given mode (chmod, not the umask).
bool makeFolderFor(const QString& path, const NormalAccount& account, mode_t mode) {
    return QDir().mkpath(path) && ::chown(QFile::encodeName(path).constData(), account.uid, account.gid) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace

TEST(SpindlewayProcess, OnlyTheGalleryGoesLiveAndTheSchedulerHearsOnlyOfRealFailures) {
    enum class Other { None, SameDataDirectory, OtherDataDirectory };
    const struct {
        const char* what;
        bool rotationsBuilt;
        Other open;
        int exitCode;
        QStringList errorMessages;  // the error output: one "! <date-time> - <message>" line each
        bool rotated;
    } cases[] = {
        {"a site beside one that does not rotate", true, Other::None, 0, {}, true},
        {"another copy of another data directory open", true, Other::OtherDataDirectory, 0, {}, true},
        {"no valid rotation",
         false,
         Other::None,
         rotation_tool::kExitRunFailed,
         {"A valid rotation could not be found for the site, Garden"},
         false},
        {"another copy of the same data directory open",
         true,
         Other::SameDataDirectory,
         rotation_tool::kExitOtherCopyRunning,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpindlewayData data, otherData;
        addGardenAndKitchen(data, c.rotationsBuilt);
        std::unique_ptr<OpenCopy> open;
        if (c.open != Other::None) {
            open = std::make_unique<OpenCopy>(c.open == Other::SameDataDirectory ? data : otherData);
            ASSERT_TRUE(open->listening());
        }

        QProcess run;
        data.prepare(run);
        run.setArguments({"/ROTATE"});
        run.start();
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), c.exitCode);
        EXPECT_EQ(run.readAllStandardOutput(), "");
        const QStringList errors = QString::fromLocal8Bit(run.readAllStandardError()).split('\n', Qt::SkipEmptyParts);

        if (c.open == Other::SameDataDirectory) {
            // Handed over: nothing rotated, nothing logged, and one line that says so.
            EXPECT_EQ(errors, QStringList{rotation_tool::otherCopyRunningText(data.path())});
            EXPECT_FALSE(QFileInfo::exists(data.live()));
            EXPECT_FALSE(QFileInfo::exists(data.path() + "log.txt"));
            EXPECT_EQ(data.storedPosition(), "1");
            continue;
        }
        ASSERT_EQ(errors.size(), c.errorMessages.size()) << errors.join("\n").toStdString();
        for (qsizetype i = 0; i < errors.size(); ++i)
            EXPECT_TRUE(errors[i].startsWith("! ") && errors[i].endsWith(" - " + c.errorMessages[i]))
                << errors[i].toStdString();
        // The skipped site stays in the log as an error line, though it fails nothing.
        EXPECT_EQ(data.logLines().filter(" - Skipping site, Kitchen, which does not have autorotation enabled!").size(),
                  1)
            << data.logLines().join("\n").toStdString();
        if (c.rotated) {
            EXPECT_EQ(treeContents(data.live()), gardenLive(data));
            EXPECT_EQ(data.storedPosition(), "2");
        } else {
            EXPECT_FALSE(QFileInfo::exists(data.live()));
            EXPECT_EQ(data.storedPosition(), "1");
        }
    }
}

// Run as a normal account on a shared host, where another account can make files and folders in
// the temporary directory: nothing that account plants keeps the user's scheduled run from
// rotating, or learns its command line. Only the user's own open copy stops the run.
TEST(SpindlewayProcess, AsANormalAccountOnlyTheUsersOwnCopyKeepsARunFromRotating) {
    SKIP_UNLESS_ROOT("making accounts");
    const auto user = testing_support::normalAccount("lf-rotator");
    const auto intruder = testing_support::normalAccount("lf-intruder");
    ASSERT_TRUE(user && intruder);
    enum class Plant {
        WhereCopiesMetBefore,    // block and socket in the temporary directory, named as before
        InTheUsersRuntimeName,   // the folder a user's runtime folder is made under, made open first
        InTheSessionFolder,      // XDG_RUNTIME_DIR names a folder of the other account's, open to all
        InTheUsersOpenedFolder,  // XDG_RUNTIME_DIR names the user's own folder, opened up to others
        InASharedDataDirectory,  // no temporary directory: the data directory, which the other may write
        BehindTheUsersOwnFiles,  // in the user's private folder, block and socket file the user's: only
                                 // the listening process is another account's (as root could leave it)
        Nothing,
    };
    const struct {
        const char* what;
        Plant plant;
        bool ownCopyOpen;
        int exitCode;
    } cases[] = {
        {"another account's block and socket where copies met before", Plant::WhereCopiesMetBefore, false, 0},
        {"another account's folder under the user's runtime name", Plant::InTheUsersRuntimeName, false, 0},
        {"a session folder of another account's", Plant::InTheSessionFolder, false, 0},
        {"the user's own session folder opened to others", Plant::InTheUsersOpenedFolder, false, 0},
        {"another account's block and socket in a shared data directory", Plant::InASharedDataDirectory, false, 0},
        {"another account listening behind the user's own files", Plant::BehindTheUsersOwnFiles, false, 0},
        {"the user's own copy open", Plant::Nothing, true, rotation_tool::kExitOtherCopyRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A temporary directory of the run's own, open to all as /tmp is.
        QTemporaryDir tmp;
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
        SpindlewayData data;
        addGardenAndKitchen(data, true);
        ASSERT_TRUE(testing_support::giveTreeTo(data.path(), *user));
        const QString key = TOneInstance::KeyFor(data.programName(), data.path(), user->uid);
        QMap<QString, QString> variables{{"TMPDIR", tmp.path()}, {"HOME", QString::fromUtf8(user->home)}};

        QString plantIn;
        switch (c.plant) {
        case Plant::WhereCopiesMetBefore:
            plantIn = tmp.path();
            break;
        case Plant::InTheUsersRuntimeName:
            plantIn = tmp.path() + "/runtime-" + QString::fromUtf8(user->name);
            ASSERT_TRUE(makeFolderFor(plantIn, *intruder, 0777));
            break;
        case Plant::InTheSessionFolder:
            plantIn = tmp.path() + "/session";
            ASSERT_TRUE(makeFolderFor(plantIn, *intruder, 0777));
            variables.insert("XDG_RUNTIME_DIR", plantIn);
            break;
        case Plant::InTheUsersOpenedFolder:
            plantIn = tmp.path() + "/session";
            ASSERT_TRUE(makeFolderFor(plantIn, *user, 0757));
            variables.insert("XDG_RUNTIME_DIR", plantIn);
            break;
        case Plant::InASharedDataDirectory:
            plantIn = QDir::cleanPath(data.path());
            ASSERT_EQ(::chmod(QFile::encodeName(plantIn).constData(), 0777), 0);
            variables.insert("TMPDIR", tmp.path() + "/no such directory");
            break;
        case Plant::BehindTheUsersOwnFiles:
            plantIn = tmp.path() + "/runtime-" + QString::fromUtf8(user->name);
            ASSERT_TRUE(makeFolderFor(plantIn, *user, 0700));
            break;
        case Plant::Nothing:
            break;
        }
        std::unique_ptr<PlantedListener> planted;
        if (!plantIn.isEmpty()) {
            const QString socket = plantIn + "/" + key + "-1";
            const NormalAccount& fileOwner = c.plant == Plant::BehindTheUsersOwnFiles ? *user : *intruder;
            if (c.plant == Plant::BehindTheUsersOwnFiles) {
                // The other account cannot enter the folder: its socket is moved in and given away.
                const QString outside = tmp.path() + "/" + key + "-1";
                planted = std::make_unique<PlantedListener>(*intruder, QStringList{outside});
                ASSERT_TRUE(planted->ready());
                ASSERT_EQ(::rename(QFile::encodeName(outside).constData(), QFile::encodeName(socket).constData()), 0);
                ASSERT_EQ(::lchown(QFile::encodeName(socket).constData(), user->uid, user->gid), 0);
            } else {
                planted = std::make_unique<PlantedListener>(*intruder, QStringList{socket});
                ASSERT_TRUE(planted->ready());
            }
            const QString block = plantIn + "/" + key + ".block";
            writeFile(block, socket.toUtf8());
            ASSERT_EQ(::chown(QFile::encodeName(block).constData(), fileOwner.uid, fileOwner.gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(block).constData(), 0666), 0);
        }
        std::unique_ptr<OpenCopy> open;
        if (c.ownCopyOpen) {
            open = std::make_unique<OpenCopy>(data, tmp.path() + "/runtime-" + QString::fromUtf8(user->name), variables,
                                              &*user);
            ASSERT_TRUE(open->listening());
        }

        QProcess run;
        data.prepare(run, variables);
        run.setArguments({"/ROTATE"});
        run.setChildProcessModifier([&] { testing_support::becomeAccount(*user); });
        run.start();
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), c.exitCode) << run.readAllStandardError().toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(treeContents(data.live()), gardenLive(data));
            EXPECT_EQ(data.storedPosition(), "2");
        } else {
            EXPECT_FALSE(QFileInfo::exists(data.live()));
            EXPECT_EQ(data.storedPosition(), "1");
        }
        if (planted) {
            EXPECT_EQ(planted->received(), QStringList());
        }
    }
}

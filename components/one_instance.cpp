#include "components/one_instance.h"

#include "platform/file_replacement.h"
#include "platform/runtime_folder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QtEndian>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TOneInstance* OneInstanceInProcess = nullptr;

// The block file holds the listening name of the first copy as UTF-8.
constexpr int BlockSize = 256;

// A hand-over is a 32-bit big-endian length and the arguments as UTF-8, each ended by a zero byte.
// The first copy answers with one byte once it has dealt with them.
constexpr int LengthBytes = 4;
constexpr qint64 MaxMessageBytes = TOneInstance::MaxHandedArguments * (TOneInstance::MaxArgumentLength * 3 + 1);
constexpr char HandOverDone = 'A';

// The same directory under any of its names: its device and inode, or its canonical path where
// it cannot be examined.
QString directoryIdentity(const QString& directory) {
    struct stat info {};
    if (::stat(QFile::encodeName(directory).constData(), &info) == 0)
        return QString::number(quint64(info.st_dev)) + ":" + QString::number(quint64(info.st_ino));
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    return canonical.isEmpty() ? directory : canonical;
}

QString cutArgument(const QString& argument) {
    if (argument.size() <= TOneInstance::MaxArgumentLength) return argument;
    int length = TOneInstance::MaxArgumentLength;
    if (argument.at(length - 1).isHighSurrogate()) --length;  // never split a character in two
    return argument.left(length);
}

QStringList limitArguments(QStringList arguments) {
    arguments = arguments.mid(0, TOneInstance::MaxHandedArguments);
    for (QString& argument : arguments) argument = cutArgument(argument);
    return arguments;
}

QByteArray encodeHandOver(const QStringList& arguments) {
    QByteArray payload;
    for (const QString& argument : arguments) {
        payload += argument.toUtf8();
        payload += '\0';
    }
    QByteArray message(LengthBytes, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), message.data());
    return message + payload;
}

QStringList decodeArguments(const QByteArray& payload) {
    QList<QByteArray> parts = payload.split('\0');
    parts.removeLast();  // the text after the last terminator is empty
    QStringList arguments;
    for (const QByteArray& part : parts) arguments << QString::fromUtf8(part);
    return limitArguments(arguments);
}

// Serialises every reader and writer of the block across copies: an exclusive lock on a lock file,
// which the system drops when a copy ends however it ends, so a copy that crashed leaves nothing
// that blocks. The holder removes the file as it lets go, so a lock counts only on the file still
// at the path. A lock file another account made (in a folder it may write) is never waited on, nor
// one that cannot be made at all (the folder is missing, full or not writable); one that stays
// taken far longer than any copy holds it is given up.
class BlockLock {
public:
    explicit BlockLock(const QString& path) : path_(QFile::encodeName(path)) {
        QElapsedTimer waited;
        waited.start();
        do {
            descriptor_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (descriptor_ < 0 || ::fstat(descriptor_, &opened_) != 0 || !S_ISREG(opened_.st_mode) ||
                opened_.st_uid != ::geteuid())
                return;
            if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
                if (stillAtPath()) {
                    held_ = true;
                    return;
                }
            } else if (errno != EWOULDBLOCK && errno != EINTR) {
                return;
            }
            ::close(descriptor_);  // taken, or let go and removed by its holder: look again
            descriptor_ = -1;
            QThread::msleep(5);
        } while (waited.elapsed() < kLockWaitMs);
    }
    ~BlockLock() {
        // Removed while still locked, so no copy can take a lock on a file that is gone.
        if (held_ && stillAtPath()) ::unlink(path_.constData());
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    bool held() const { return held_; }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

private:
    bool stillAtPath() const {
        struct stat there {};
        return ::lstat(path_.constData(), &there) == 0 && there.st_dev == opened_.st_dev &&
               there.st_ino == opened_.st_ino;
    }

    static constexpr int kLockWaitMs = 5000;
    QByteArray path_;
    struct stat opened_ {};
    int descriptor_ = -1;
    bool held_ = false;
};

// Longest path a local socket file may have on this system.
constexpr int MaxSocketPath = 100;

// True when the path is a socket file of this user's, or (with alsoPlainFile) a plain file of this
// user's left where a socket is to go.
bool ownSocketFile(const QString& path, bool alsoPlainFile = false) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid() &&
           (S_ISSOCK(info.st_mode) || (alsoPlainFile && S_ISREG(info.st_mode)));
}

// True when the process at the other end of a connected local socket runs as this user: its
// command line must reach no one else, and no one else may hand us theirs.
bool peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}

// Answers later copies on the listening thread: the answer goes back at once, the arguments go to
// the component on its own thread.
void serveHandOver(QLocalSocket* socket, const std::function<void(QStringList)>& deliver) {
    if (socket->property("handedOver").toBool() || socket->bytesAvailable() < LengthBytes) return;
    char lengthBytes[LengthBytes];
    socket->peek(lengthBytes, LengthBytes);
    const qint64 length = qFromBigEndian<quint32>(lengthBytes);
    if (length > MaxMessageBytes) {
        socket->abort();  // not one of our copies
        return;
    }
    if (socket->bytesAvailable() < LengthBytes + length) return;
    socket->skip(LengthBytes);
    const QStringList arguments = decodeArguments(socket->read(length));
    socket->setProperty("handedOver", true);
    socket->putChar(HandOverDone);
    socket->flush();
    deliver(arguments);
}

}  // namespace

TOneInstance::TOneInstance(QWidget* owner, const QString& programName) : QObject(owner), owner_(owner) {
    if (OneInstanceInProcess) throw OneInstanceError("Drop only one of these components on your form !");
    const QString name =
        programName.isEmpty() ? QFileInfo(QCoreApplication::arguments().value(0)).fileName() : programName;
    key_ = KeyFor(name, QCoreApplication::applicationDirPath());
    OneInstanceInProcess = this;
}

TOneInstance::~TOneInstance() {
    stopListener();
    if (!listenName_.isEmpty()) {
        BlockLock lock(lockPath_);
        // A copy that took over from us keeps its own name in the block.
        if (lock.held() && readBlock() == listenName_) QFile::remove(blockPath_);
    }
    if (OneInstanceInProcess == this) OneInstanceInProcess = nullptr;
}

QString TOneInstance::KeyFor(const QString& programName, const QString& programDirectory, std::optional<uint> user) {
    // Readable part: the letters and digits of the name; the hash keeps different names apart.
    QString readable;
    for (const QChar c : programName) {
        if (readable.size() >= 24) break;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) readable += c;
    }
    const QString owner = QString::number(user.value_or(::getuid()));
    const QByteArray identity =
        (owner + QChar(0) + programName + QChar(0) + directoryIdentity(programDirectory)).toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16));
    return "oneinst-" + readable + "-" + hash;
}

QString TOneInstance::SocketNameFor(const QString& key, qint64 processId) {
    // A socket's whole path must fit in its address (108 bytes), and a long user name in the
    // runtime folder's name already takes much of that: the name keeps only the key's hash.
    return "oneinst-" + key.section('-', -1) + "-" + QString::number(processId);
}

void TOneInstance::Loaded() { CheckInstance(); }

void TOneInstance::CheckInstance() {
    for (const QString& directory : {platform::userRuntimeFolder(), FallbackDirectory}) {
        if (directory.isEmpty()) continue;
        const QString base = QDir(directory).absolutePath() + "/" + key_;
        lockPath_ = base + ".lock";
        QString firstServerName;
        {
            BlockLock lock(lockPath_);
            if (!lock.held()) continue;
            lockDirectory_ = QDir(directory).absolutePath();
            blockPath_ = base + ".block";
            firstServerName = storedServerName();
            if (firstServerName.isEmpty()) {
                BecomeFirstInstance();
                return;
            }
        }
        PassParamsToFirstInstance(firstServerName);
        return;
    }
    lockPath_.clear();
    throw OneInstanceError("Unable to create semaphore");
}

bool TOneInstance::BecomeFirstInstance() {
    if (listenName_.isEmpty()) listenName_ = startListener();
    // Without a listener this copy runs on its own; later copies find no one to hand over to.
    return !listenName_.isEmpty() && storeServerName(listenName_);
}

QString TOneInstance::startListener() {
    listenerThread_ = new QThread;
    listenerThread_->setObjectName("one-instance listener");
    listenerContext_ = new QObject;
    listenerContext_->moveToThread(listenerThread_);
    connect(listenerThread_, &QThread::finished, listenerContext_, &QObject::deleteLater);
    listenerThread_->start();

    const QString socketPath = lockDirectory_ + "/" + SocketNameFor(key_, QCoreApplication::applicationPid());
    QString listening;
    QPointer<TOneInstance> self(this);
    const auto deliver = [self](const QStringList& arguments) {
        QMetaObject::invokeMethod(
            self.data(), [self, arguments] { if (self) self->DoInstanceStarted(arguments); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        listenerContext_,
        [&] {
            auto* server = new QLocalServer(listenerContext_);
            server->setSocketOptions(QLocalServer::UserAccessOption);
            connect(server, &QLocalServer::newConnection, server, [server, deliver] {
                while (QLocalSocket* socket = server->nextPendingConnection()) {
                    if (!peerIsThisUser(socket->socketDescriptor())) {
                        socket->abort();
                        socket->deleteLater();
                        continue;
                    }
                    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                    connect(socket, &QLocalSocket::readyRead, socket, [socket, deliver] { serveHandOver(socket, deliver); });
                    serveHandOver(socket, deliver);
                }
            });
            // A path too long for a socket file gets no listener: a name without a file would be
            // open to every account.
            if (QFile::encodeName(socketPath).size() > MaxSocketPath) return;
            // A socket or file of ours left behind by an earlier process that had our process
            // number; anything another account put there stays.
            if (!server->listen(socketPath) && ownSocketFile(socketPath, true)) QLocalServer::removeServer(socketPath);
            if (server->isListening() || server->listen(socketPath)) listening = server->fullServerName();
        },
        Qt::BlockingQueuedConnection);
    if (listening.isEmpty()) stopListener();
    return listening;
}

void TOneInstance::stopListener() {
    if (!listenerThread_) return;
    listenerThread_->quit();
    listenerThread_->wait();
    delete listenerThread_;
    listenerThread_ = nullptr;
    listenerContext_ = nullptr;
}

void TOneInstance::PassParamsToFirstInstance(const QString& firstServerName) {
    QLocalSocket socket;
    bool handedOver = false;
    socket.connectToServer(firstServerName);
    // A stale name (the first copy is gone) fails here at once. A listener of another account's
    // gets nothing: this copy runs on its own.
    if (socket.waitForConnected(HandOverTimeoutMs) && peerIsThisUser(socket.socketDescriptor())) {
        QElapsedTimer waited;
        waited.start();
        socket.write(encodeHandOver(limitArguments(QCoreApplication::arguments().mid(1))));
        while (socket.state() == QLocalSocket::ConnectedState && socket.bytesToWrite() > 0 &&
               waited.elapsed() < HandOverTimeoutMs)
            socket.waitForBytesWritten(int(HandOverTimeoutMs - waited.elapsed()));
        while (!handedOver && waited.elapsed() < HandOverTimeoutMs) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(HandOverTimeoutMs - waited.elapsed())))
                break;
            char answer = 0;
            handedOver = socket.getChar(&answer) && answer == HandOverDone;
        }
    }
    if (handedOver) {
        EndThisCopy();
        return;
    }
    // No answer: this copy runs normally and later starts address it instead.
    const bool listenerGone = socket.error() == QLocalSocket::ConnectionRefusedError;
    socket.abort();
    BlockLock lock(lockPath_);
    if (listenerGone && ownSocketFile(firstServerName)) QLocalServer::removeServer(firstServerName);  // left by a crash
    BecomeFirstInstance();
}

void TOneInstance::EndThisCopy() {
    mustEnd_ = true;
    if (UseHaltToExit) std::exit(0);
    // Ends the event loop as soon as it runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TOneInstance::DoInstanceStarted(const QStringList& arguments) {
    if (ShowOnNewInstance && owner_) {
        QWidget* window = owner_->window();
        if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        // Without a display (an unattended run) there is nothing to stack, and asking would only
        // print a complaint of the platform into the run's output.
        const QString platform = QGuiApplication::platformName();
        if (platform != "offscreen" && platform != "minimal") window->raise();
        window->activateWindow();
    }
    emit OnInstanceStarted(arguments);
}

QString TOneInstance::readBlock() const {
    const int descriptor = ::open(QFile::encodeName(blockPath_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return QString();
    QFile block;
    struct stat info {};
    QByteArray bytes;
    // A block another account left (in a folder it may write) names nothing of ours.
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        block.open(descriptor, QIODevice::ReadOnly))
        bytes = block.read(BlockSize);
    block.close();
    ::close(descriptor);
    return QString::fromUtf8(bytes);
}

QString TOneInstance::storedServerName() const {
    const QString name = readBlock();
    // Only a socket of this user's in the lock's own folder can be one of our copies.
    const QString folder = lockDirectory_ + "/";
    if (!name.startsWith(folder) || name.indexOf('/', folder.size()) >= 0 || !ownSocketFile(name)) return QString();
    return name;
}

bool TOneInstance::storeServerName(const QString& name) {
    // The block only matters while this copy runs, so it does not wait for the disk (a start
    // would wait behind every other program's writes); every write is still checked.
    platform::FileReplacement block(blockPath_, platform::FileReplacement::Sync::Deferred);
    return block.open() && block.write(name.toUtf8().left(BlockSize)) && block.commit();
}

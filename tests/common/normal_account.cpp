#include "tests/common/normal_account.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QVector>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testing_support {

namespace {

std::optional<gid_t> existingGroup(const QByteArray& name) {
    if (const group* found = ::getgrnam(name.constData())) return found->gr_gid;
    return std::nullopt;
}

// useradd and groupadd lock /etc/passwd and /etc/group: two tests making the same account at once
// get "cannot lock" or "already exists" from one of them. Both are fine once the name is there, so
// the tool is run again until the name can be read or the tool gives up for good.
template <class Found>
bool makeUntilFound(const QString& tool, const QStringList& arguments, Found found) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (found()) return true;
        QProcess process;
        process.start(tool, arguments);
        if (!process.waitForFinished(60000)) return found();
        if (process.exitCode() == 0 || found()) return found();
        QThread::msleep(20);  // the other maker holds the lock: let it finish
    }
    return found();
}

}  // namespace

bool runningAsRoot() { return ::geteuid() == 0; }

std::optional<gid_t> testGroup(const QByteArray& name) {
    if (auto found = existingGroup(name)) return found;
    if (!runningAsRoot()) return std::nullopt;
    makeUntilFound("/usr/sbin/groupadd", {QString::fromUtf8(name)}, [&] { return existingGroup(name).has_value(); });
    return existingGroup(name);
}

std::optional<NormalAccount> normalAccount(const QByteArray& name, const QList<QByteArray>& extraGroups) {
    if (!runningAsRoot()) return std::nullopt;
    QStringList groupNames;
    for (const QByteArray& group : extraGroups) {
        if (!testGroup(group)) return std::nullopt;
        groupNames << QString::fromUtf8(group);
    }
    QStringList arguments{"--create-home", "--user-group", "--shell", "/bin/sh"};
    if (!groupNames.isEmpty()) arguments << "--groups" << groupNames.join(',');
    arguments << QString::fromUtf8(name);
    const auto found = [&] { return ::getpwnam(name.constData()) != nullptr; };
    if (!makeUntilFound("/usr/sbin/useradd", arguments, found)) return std::nullopt;
    const passwd* entry = ::getpwnam(name.constData());
    NormalAccount account{name, entry->pw_uid, entry->pw_gid, {}, QByteArray(entry->pw_dir)};
    // An account made earlier without a group now asked for gets it added.
    for (const QByteArray& group : extraGroups) {
        QProcess::execute("/usr/sbin/usermod", {"--append", "--groups", QString::fromUtf8(group), QString::fromUtf8(name)});
    }
    int count = 64;
    QVector<gid_t> groups(count);
    if (::getgrouplist(name.constData(), account.gid, groups.data(), &count) < 0) return std::nullopt;
    groups.resize(count);
    account.groups << account.gid;
    for (const gid_t group : groups) {
        if (group != account.gid) account.groups << group;
    }
    return account;
}

void becomeAccount(const NormalAccount& account) {
    // Capabilities kept across exec would let the program act as root after all.
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    if (::setgroups(size_t(account.groups.size()), account.groups.constData()) != 0) ::_exit(127);
    if (::setresgid(account.gid, account.gid, account.gid) != 0) ::_exit(127);
    if (::setresuid(account.uid, account.uid, account.uid) != 0) ::_exit(127);
    if (::geteuid() != account.uid || ::getuid() != account.uid) ::_exit(127);
}

bool giveTreeTo(const QString& path, const NormalAccount& account) {
    bool all = ::lchown(QFile::encodeName(path).constData(), account.uid, account.gid) == 0;
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        all = ::lchown(QFile::encodeName(entries.next()).constData(), account.uid, account.gid) == 0 && all;
    }
    return all;
}

}  // namespace testing_support

// Running the programs as a user would on a shared host: a normal account, not root, in the web
// server's group. Making an account needs root; a test that needs one skips when the suite is not
// root, saying so (CI runs as root and lets no test skip).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace testing_support {

bool runningAsRoot();

struct NormalAccount {
    QByteArray name;
    uid_t uid = 0;
    gid_t gid = 0;             // its own group
    QList<gid_t> groups;       // every group it is in, its own first
    QByteArray home;
};

// The group of that name, made when missing; nothing when it cannot be had (not root).
std::optional<gid_t> testGroup(const QByteArray& name);
// The account of that name, made when missing (with a group of its own, a home folder and the
// extra groups given, which are made when missing too); nothing when it cannot be had (not root).
// Tests that run at the same time may ask for the same account: it is made once.
std::optional<NormalAccount> normalAccount(const QByteArray& name, const QList<QByteArray>& extraGroups = {});

// For a child process between fork and exec (a QProcess child process modifier): the program it
// starts runs as the account, with its groups and none of root's powers. Only system calls, as a
// forked child allows; a failure ends the child at once (exit 127), so nothing runs as root by
// mistake.
void becomeAccount(const NormalAccount& account);

// Hands a folder and its contents to the account (as chown -R), so a program run as the account
// can use a data directory a test prepared as root.
bool giveTreeTo(const QString& path, const NormalAccount& account);

}  // namespace testing_support

// The first statement of a test that cannot run without root: it skips, naming what it needs
// ("needs root: fanotify").
#define SKIP_UNLESS_ROOT(what)                                                                   \
    do {                                                                                         \
        if (!::testing_support::runningAsRoot()) GTEST_SKIP() << "needs root: " << (what);      \
    } while (false)

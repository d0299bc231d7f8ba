// Every write into a site's folders goes through the gate: the sources of both programs call no
// write or delete by path outside it, except in the places listed here, each with its reason.
// A new action that writes by path fails here before it can write into another owner's folder.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// A place allowed to write by path: a file, the call allowed there (empty: any), and why.
struct Allowed {
    const char* file;  // below the source folder
    const char* call;
    const char* reason;
};

constexpr char kSaveDialog[] = "a file the user names in a Save dialog";

const Allowed allowed[] = {
    // The gate itself, and the helpers that still take paths for the build.
    {"site_manager/site_folder_gate.cpp", "", "the gate"},
    {"site_manager/file_helpers.cpp", "", "the path helpers the build still calls; moves to the gate"},
    // Lumenfold's own files, and the user's.
    {"site_manager/site_store.cpp", "platform::deleteFile", "the site's file in the data directory"},
    {"site_manager/recent_templates.cpp", "platform::writeTextLines", "the recent list in the data directory"},
    {"site_manager/builder/html_editor.cpp", "dodeletefile", "the preview page in the data directory"},
    {"site_manager/builder/header_footer_editor_list.cpp", "platform::writeTextLines", kSaveDialog},
    {"site_manager/builder/descriptions.cpp", "platform::writeTextLines",
     "the description file converted into the system's temporary folder"},
    {"site_manager/builder/build_output.cpp", "platform::FileReplacement",
     "the editor's preview page in the data directory"},
    // Spindleway: its copy writes through the folders it holds open; its own files.
    {"rotation_tool/rotation_engine.cpp", "docopyfile", "Spindleway's copy, through the folders it holds open"},
    {"rotation_tool/rotation_log_dialog.cpp", "platform::writeTextLines", "the log the user names"},
    {"rotation_tool/display_choice.cpp", "::mkdir", "the run's own runtime folder in the system's temporary folder"},
};

// Comments and the contents of string and character literals blanked out, so that only code is
// searched; lines stay where they were.
QString codeOnly(const QString& source) {
    QString code = source;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i], next = i + 1 < code.size() ? code[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == '/' && next == '/')
                state = Line;
            else if (c == '/' && next == '*')
                state = Block;
            else if (c == '"')
                state = String;
            else if (c == '\'')
                state = Char;
            if (state == Line || state == Block) code[i] = ' ';
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                code[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') {
                code[i] = code[i + 1] = ' ';
                ++i;
                state = Code;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            break;
        case String:
        case Char:
            if (c == '\\') {
                code[i] = ' ';
                if (i + 1 < code.size() && code[i + 1] != '\n') code[++i] = ' ';
            } else if (c == (state == String ? '"' : '\'')) {
                state = Code;
            } else if (c != '\n') {
                code[i] = 'x';  // kept as text: a flag in a string is no flag
            }
            break;
        }
    }
    return code;
}

// The path-based writes and deletes found in the code, each as "call" with its line.
struct Found {
    QString call;
    int line;
};

// Whether the name at the position is declared or defined there ("bool copyFile(" in a header),
// not called: a type stands before it on its line.
bool declares(const QString& code, qsizetype at) {
    static const QRegularExpression typeBefore(R"(([A-Za-z_][\w:]*(?:<[^<>]*>)?)[\s&*]+$)");
    static const QSet<QString> notTypes{"return", "else", "do", "throw", "case", "co_return", "co_await"};
    const qsizetype lineStart = code.lastIndexOf('\n', at - 1) + 1;
    const QRegularExpressionMatch match = typeBefore.match(code.mid(lineStart, at - lineStart));
    return match.hasMatch() && !notTypes.contains(match.captured(1));
}

QList<Found> pathWrites(const QString& code) {
    // Calls that write or delete by path wherever they appear outside a member call.
    static const QRegularExpression freeCall(
        R"((?<![\w.>:])((?:platform::)?(?:copyFile|copyToTemporaryBeside|renameFile|deleteFile|createDirectory|)"
        R"(removeDirectory|writeFileAtomically|writeTextLines|setReadOnly|deleteTree|createnewdirectory|)"
        R"(createDirectoryPath|dodeletefile|docopyfile|copyReplacing|allowRemoval|dodeletedir))\s*\()");
    // The C library's and the system's calls by path.
    static const QRegularExpression systemCall(
        R"((?<![\w>])((?:::|std::)(?:rename|unlink|remove|mkdir|rmdir|truncate|creat|link|symlink|chmod|chown))\s*\()");
    // The *at calls and openings that start from the working directory rather than an open folder.
    static const QRegularExpression workingDirectory(
        R"((?<![\w>])(::(?:renameat2?|unlinkat|mkdirat|linkat|symlinkat|fchmodat|openat))\s*\(\s*AT_FDCWD)");
    static const QRegularExpression openForWriting(
        R"((?<![\w>])(::open)\s*\([^;]*\b(?:O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)\b)");
    // Replacements by path: only the gate makes them, for its open folder.
    static const QRegularExpression replacement(
        R"(((?:platform::)?(?:FileReplacement))(?:\s+\w+\s*[({;]|\s*[({]|\s*>\s*\())");
    // Qt's writes: the static ones, those of a temporary, and those of a named QFile, QDir or QSaveFile.
    static const QRegularExpression qtStatic(
        R"(((?:QFile|QDir|QFileDevice)::(?:remove|rename|copy|link|setPermissions|resize|moveToTrash))\s*\()");
    static const QRegularExpression qtTemporary(
        R"(((?:QFile|QDir|QSaveFile)\s*\([^;]*?\)\s*\.\s*(?:remove|rename|copy|link|mkdir|mkpath|rmdir|rmpath|)"
        R"(removeRecursively|setPermissions|resize|open))\s*\()");
    static const QRegularExpression qtObject(R"(\b(?:QFile|QDir|QSaveFile|QTemporaryFile)\s+(\w+)\s*[({;=])");
    static const QRegularExpression saveFile(R"(\b(QSaveFile)\b)");

    QList<Found> found;
    const auto lineOf = [&code](qsizetype at) { return int(code.left(at).count('\n')) + 1; };
    for (const QRegularExpression* pattern : {&freeCall, &systemCall, &workingDirectory, &openForWriting, &replacement,
                                              &qtStatic, &qtTemporary, &saveFile}) {
        for (auto it = pattern->globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (pattern == &qtTemporary && match.captured(1).endsWith("open") &&
                !QRegularExpression(R"(WriteOnly|ReadWrite|Append|Truncate)").match(match.captured(0)).hasMatch())
                continue;
            if (pattern == &freeCall && declares(code, match.capturedStart(1))) continue;
            found << Found{match.captured(1).simplified(), lineOf(match.capturedStart(1))};
        }
    }
    QSet<QString> objects;
    for (auto it = qtObject.globalMatch(code); it.hasNext();) objects << it.next().captured(1);
    for (const QString& name : objects) {
        const QRegularExpression use(
            R"(\b()" + name +
            R"()\s*(?:\.|->)\s*(remove|rename|copy|link|mkdir|mkpath|rmdir|rmpath|removeRecursively|setPermissions|resize|open)\s*\(([^;]*))");
        for (auto it = use.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(2) == "open" &&
                !QRegularExpression(R"(WriteOnly|ReadWrite|Append|Truncate)").match(match.captured(3)).hasMatch())
                continue;
            found << Found{name + "." + match.captured(2), lineOf(match.capturedStart(1))};
        }
    }
    return found;
}

bool isAllowed(const QString& file, const QString& call) {
    for (const Allowed& place : allowed)
        if (file == place.file && (!*place.call || call == place.call)) return true;
    return false;
}

QStringList sourcesOf(const QString& root, const QString& folder) {
    QStringList files;
    QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString readSource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// The search itself finds each form of a write by path, and nothing in comments or strings.
TEST(SingleGate, TheSearchFindsEveryFormOfAWriteByPath) {
    const struct {
        const char* code;
        const char* call;  // empty: nothing to find
    } rows[] = {
        {"platform::deleteFile(path);", "platform::deleteFile"},
        {"if (!copyFile(a, b, false)) return;", "copyFile"},
        {"dodeletedir(folder);", "dodeletedir"},
        {"else return dodeletefile(path, true);", "dodeletefile"},
        {"bool copyFile(const QString& source, const QString& destination);", ""},
        {"gate.copyFile(a, name);", ""},
        {"gate->deleteTree(name);", ""},
        {"platform::deleteTree(path);", "platform::deleteTree"},
        {"::rename(a, b);", "::rename"},
        {"std::remove(path);", "std::remove"},
        {"::unlinkat(AT_FDCWD, path, 0);", "::unlinkat"},
        {"::unlinkat(folder, name, 0);", ""},
        {"const int fd = ::open(path, O_WRONLY | O_CREAT, 0666);", "::open"},
        {"const int fd = ::open(path, O_RDONLY);", ""},
        {"platform::FileReplacement out(target);", "platform::FileReplacement"},
        {"auto out = std::make_unique<FileReplacement>(target);", "FileReplacement"},
        {"std::unique_ptr<platform::FileReplacement> out = gate.replacement(name);", ""},
        {"QFile::remove(path);", "QFile::remove"},
        {"QDir().mkpath(folder);", "QDir().mkpath"},
        {"QFile out(path);\nout.open(QIODevice::WriteOnly);", "out.open"},
        {"QFile in(path);\nin.open(QIODevice::ReadOnly);", ""},
        {"QDir dir(path);\ndir.removeRecursively();", "dir.removeRecursively"},
        {"QSaveFile file(path);", "QSaveFile"},
        {"// QFile::remove(path);\nconst char* text = \"::unlink(x)\";", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const QList<Found> found = pathWrites(codeOnly(row.code));
        if (!*row.call) {
            EXPECT_TRUE(found.isEmpty()) << found.value(0).call.toStdString();
        } else {
            ASSERT_FALSE(found.isEmpty());
            EXPECT_EQ(found.first().call, row.call);
        }
    }
}

TEST(SingleGate, NoWriteByPathIntoASitesFoldersOutsideTheGate) {
    const QString root = qEnvironmentVariable("LUMENFOLD_SOURCE_DIR");
    const QStringList files = sourcesOf(root, "site_manager") + sourcesOf(root, "rotation_tool");
    ASSERT_GT(files.size(), 40) << root.toStdString();
    QStringList outside;
    for (const QString& file : files)
        for (const Found& found : pathWrites(codeOnly(readSource(root + "/" + file))))
            if (!isAllowed(file, found.call)) outside << file + ":" + QString::number(found.line) + ": " + found.call;
    EXPECT_TRUE(outside.isEmpty()) << "writes by path outside the gate:\n" << outside.join("\n").toStdString();
    // Every place allowed is still there: a stale entry would hide the next write there.
    for (const Allowed& place : allowed) EXPECT_TRUE(files.contains(place.file)) << place.file;
}

#pragma once
// Files as Windows programs save them: in Windows-1252, or as "Unicode" (UTF-16 LE after its byte
// order mark). Qt's converters (Windows-1252 through ICU) stand in for the Windows programs.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <ostream>

namespace testing_support {

inline constexpr const char* kWindowsEncodings[] = {"windows-1252", "UTF-16LE"};

// The bytes of a whole file holding text, in one of kWindowsEncodings.
inline QByteArray windowsFile(const char* encoding, const QString& text) {
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    const QByteArray bytes = encoder(text);
    EXPECT_FALSE(encoder.hasError()) << encoding << " cannot hold " << text.toStdString();
    return (QByteArray(encoding) == "UTF-16LE" ? QByteArray("\xFF\xFE") : QByteArray()) + bytes;
}

// A form a text file is saved in: an encoding (by Qt's converter name), a byte order mark and
// a line end. Encoded here by Qt's converters, apart from the programs' own reading and writing.
struct SavedForm {
    const char* label;
    const char* encoding;
    QByteArray mark;
    const char* lineEnd;
};

inline void PrintTo(const SavedForm& form, std::ostream* out) { *out << form.label; }

inline QByteArray markOf(const char* encoding) {
    const QByteArray name(encoding);
    if (name == "UTF-16LE") return "\xFF\xFE";
    if (name == "UTF-16BE") return "\xFE\xFF";
    return {};
}

// The site file encodings Windows programs save: Windows-1252, and UTF-16 in either byte order.
inline constexpr const char* kSiteFileEncodings[] = {"windows-1252", "UTF-16LE", "UTF-16BE"};

// The bytes of a whole file holding text in one of kSiteFileEncodings, with its mark.
inline QByteArray savedFile(const char* encoding, const QString& text) {
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    const QByteArray bytes = encoder(text);
    EXPECT_FALSE(encoder.hasError()) << encoding << " cannot hold " << text.toStdString();
    return markOf(encoding) + bytes;
}

// text in form: every line end made the form's, then encoded after the mark.
inline QByteArray inForm(const SavedForm& form, QString text) {
    text.replace("\r\n", "\n").replace('\r', '\n').replace('\n', QString::fromLatin1(form.lineEnd));
    QStringEncoder encoder(form.encoding);
    const QByteArray bytes = encoder(text);
    EXPECT_FALSE(encoder.hasError()) << form.label << " cannot hold " << text.toStdString();
    return form.mark + bytes;
}

// The text of bytes read in form, its mark left out; empty when they do not begin with the mark.
inline QString fromForm(const SavedForm& form, const QByteArray& bytes) {
    if (!bytes.startsWith(form.mark)) return {};
    QStringDecoder decoder(form.encoding);
    return decoder(bytes.sliced(form.mark.size()));
}

}  // namespace testing_support

#pragma once
// The form a text file was saved in: its encoding, its byte order mark and its line ends. It is
// found once, when the file is read, and handed back when the file (or a file made from it, such
// as a page from its template) is written, so that what a Windows program saved keeps its form.
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// How the programs read the ini and text files of their users, as the Windows programs that also
// write them do: a file that begins with a UTF-16 byte order mark (LE or BE) is UTF-16 in that
// order, a file that is valid UTF-8 (with or without its mark) is UTF-8, any other file is
// Windows-1252. The five bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) read
// as U+0081 and so on, and are written back as they were.
enum class TextEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

enum class LineEnd { CrLf, Lf, Cr };

struct TextForm {
    TextEncoding encoding = TextEncoding::Utf8;
    // The file begins with a mark: its encoding's, or UTF-8's before bytes that are not UTF-8 (a
    // Windows-1252 file an editor marked), which a write keeps as it keeps the rest.
    bool byteOrderMark = false;
    LineEnd lineEnd = LineEnd::CrLf;  // the file's first line end; CR LF for a file without one
    // Half a UTF-16 character at the end: a write after it would put every character it adds out
    // of step. Such a file is read as well as it can be but never written in this form.
    bool endsInHalfCharacter = false;
    bool operator==(const TextForm&) const = default;
};

// The one decision on how a file is read, taken on its whole content.
TextForm textFormOf(const QByteArray& bytes);
// The byte order mark a file in form begins with (empty for none).
QByteArray byteOrderMarkOf(const TextForm& form);

// Text and its bytes in an encoding, without mark; whatever decodeText reads, encodeText writes
// back as the same bytes (an odd last byte of UTF-16 has no character and is dropped).
QString decodeText(const QByteArray& bytes, TextEncoding encoding);
QByteArray encodeText(const QString& text, TextEncoding encoding);
// The width of one code unit, in which lines are split: a CR or LF byte inside a UTF-16
// character is not a line end.
qsizetype unitSize(TextEncoding encoding);
// The code unit at byte i of text in encoding; 0 past the end and for an incomplete last unit.
char16_t codeUnitAt(const QByteArray& bytes, qsizetype i, TextEncoding encoding);
// Whether encoding holds the character; callers escape the ones it does not before encoding.
bool canEncode(char32_t character, TextEncoding encoding);

// A whole file's text, read by the rules above (the mark left out, the line ends as they are);
// form, when given, tells how it was read.
QString decodeFileText(const QByteArray& bytes, TextForm* form = nullptr);
// A whole file in form: its mark, its encoding, and every line end (CR LF, LF or CR) made the
// form's. Nothing when the form ends in half a character or the text holds a character its encoding lacks, so
// that no file is written partly out of its form or with characters lost.
std::optional<QByteArray> encodeFileText(const QString& text, const TextForm& form);

}  // namespace platform

/*
 * Works out the form a file's bytes were saved in and converts between those bytes and text, so
 * that a file read in one form is written back in the same form. textFormOf picks the encoding and
 * mark, and takes the first line end it finds. decodeFileText strips the mark and decodes by that
 * form. encodeFileText turns the text back into bytes only when every character fits, rewriting
 * all line ends to the form's and prefixing the same mark.
 */
#include "platform/text_form.h"

#include <QStringDecoder>

namespace platform {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LEMark("\xFF\xFE");
const QByteArray kUtf16BEMark("\xFE\xFF");

// Windows-1252's characters for the bytes 0x80 to 0x9F. The five bytes it leaves unassigned
// stand for the control characters of their own numbers, so that they write back as they were.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a character, or -1 when it has none.
int windows1252Byte(char32_t c) {
    // Below 0x80 and from 0xA0 to 0xFF a character's number is its byte; between them the table is
    // searched, so U+20AC gives 0x80 and U+0081 gives 0x81.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == c) return 0x80 + i;
    return -1;
}

bool isUtf16(TextEncoding encoding) { return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE; }

// Scans whole code units, so in UTF-16LE the bytes 0A 00 are one LF, while a 0A byte inside
// another character is not a line end.
LineEnd firstLineEnd(const QByteArray& bytes, TextEncoding encoding) {
    const qsizetype unit = unitSize(encoding);
    for (qsizetype i = 0; i + unit <= bytes.size(); i += unit) {
        const char16_t c = codeUnitAt(bytes, i, encoding);
        if (c == '\n') return LineEnd::Lf;
        // A CR as the last unit reads a 0 after it, because codeUnitAt gives 0 past the end, so it
        // counts as a lone CR.
        if (c == '\r') return codeUnitAt(bytes, i + unit, encoding) == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::CrLf;
}

QString lineEndText(LineEnd end) {
    switch (end) {
    case LineEnd::Lf:
        return QStringLiteral("\n");
    case LineEnd::Cr:
        return QStringLiteral("\r");
    case LineEnd::CrLf:
        break;
    }
    return QStringLiteral("\r\n");
}

}  // namespace

qsizetype unitSize(TextEncoding encoding) { return isUtf16(encoding) ? 2 : 1; }

char16_t codeUnitAt(const QByteArray& bytes, qsizetype i, TextEncoding encoding) {
    const qsizetype unit = unitSize(encoding);
    if (i + unit > bytes.size()) return 0;
    if (unit == 1) return uchar(bytes[i]);
    const uchar first = uchar(bytes[i]), second = uchar(bytes[i + 1]);
    // In little-endian order the second byte is the high one: FF FE reads as 0xFEFF in UTF-16BE
    // and as 0xFFFE in UTF-16LE.
    return encoding == TextEncoding::Utf16LE ? char16_t(first | second << 8) : char16_t(first << 8 | second);
}

TextForm textFormOf(const QByteArray& bytes) {
    TextForm form;
    // The UTF-16 marks are tested before any UTF-8 decoding, so a file starting FF FE is UTF-16LE
    // even if what follows would be valid UTF-8.
    if (bytes.startsWith(kUtf16LEMark) || bytes.startsWith(kUtf16BEMark)) {
        form.encoding = bytes.startsWith(kUtf16LEMark) ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        form.byteOrderMark = true;
        form.endsInHalfCharacter = bytes.size() % 2 != 0;
    } else {
        form.byteOrderMark = bytes.startsWith(kUtf8Mark);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Lazy: only a conversion checks the bytes.
        const QString whole = utf8.decode(bytes.sliced(form.byteOrderMark ? kUtf8Mark.size() : 0));
        // A file that starts with the UTF-8 mark but fails to decode keeps byteOrderMark true, so
        // the UTF-8 mark is written back before its Windows-1252 bytes.
        form.encoding = utf8.hasError() ? TextEncoding::Windows1252 : TextEncoding::Utf8;
    }
    // The mark is skipped so that its bytes are never taken as text when the line end is looked
    // for.
    form.lineEnd = firstLineEnd(bytes.sliced(byteOrderMarkOf(form).size()), form.encoding);
    return form;
}

QByteArray byteOrderMarkOf(const TextForm& form) {
    if (!form.byteOrderMark) return {};
    switch (form.encoding) {
    case TextEncoding::Utf16LE:
        return kUtf16LEMark;
    case TextEncoding::Utf16BE:
        return kUtf16BEMark;
    case TextEncoding::Utf8:
    case TextEncoding::Windows1252:
        break;
    }
    return kUtf8Mark;
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return QString::fromUtf8(bytes);
    const qsizetype unit = unitSize(encoding);
    // The integer division drops an odd last UTF-16 byte; the form's endsInHalfCharacter flag
    // keeps such a file from being written.
    QString text(bytes.size() / unit, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = codeUnitAt(bytes, i * unit, encoding);
        text[i] =
            QChar(encoding == TextEncoding::Windows1252 && c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : c);
    }
    return text;
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() * unitSize(encoding));
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (encoding) {
        case TextEncoding::Windows1252: {
            const int b = windows1252Byte(c);
            // The '?' is reached only by direct callers, because encodeFileText refuses any text
            // that canEncode rejects.
            bytes += b >= 0 ? char(b) : '?';
            break;
        }
        case TextEncoding::Utf16LE:
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
            break;
        case TextEncoding::Utf16BE:
            bytes += char(c >> 8);
            bytes += char(c & 0xFF);
            break;
        case TextEncoding::Utf8:
            break;
        }
    }
    return bytes;
}

bool canEncode(char32_t character, TextEncoding encoding) {
    return encoding != TextEncoding::Windows1252 || windows1252Byte(character) >= 0;
}

QString decodeFileText(const QByteArray& bytes, TextForm* form) {
    const TextForm found = textFormOf(bytes);
    if (form) *form = found;
    return decodeText(bytes.sliced(byteOrderMarkOf(found).size()), found.encoding);
}

std::optional<QByteArray> encodeFileText(const QString& text, const TextForm& form) {
    if (form.endsInHalfCharacter) return std::nullopt;
    for (const QChar ch : text)
        if (!canEncode(ch.unicode(), form.encoding)) return std::nullopt;
    QString withEnds = text;
    // CR LF is replaced first so that it becomes one LF rather than two; "a\r\nb\rc" becomes
    // "a\nb\nc", and then "a\r\nb\r\nc" for a CR LF form.
    withEnds.replace("\r\n", "\n").replace('\r', '\n');
    if (form.lineEnd != LineEnd::Lf) withEnds.replace('\n', lineEndText(form.lineEnd));
    return byteOrderMarkOf(form) + encodeText(withEnds, form.encoding);
}

}  // namespace platform

/*
 * Fills HTML templates and moves pages between disk and text. loadTemplate decodes a template and
 * reports the TextForm it was read in; splicetext lower-cases local references when ForceLowercase
 * is set, places the popup script and puts content, index, header and footer in place of their
 * placeholders; writePage encodes the page back in the template's form. Characters that form's
 * encoding lacks become numeric references, and a read or write failure raises PageBuildError.
 */
#include "site_manager/builder/template_filling.h"

#include "site_manager/builder/build_output.h"
#include "site_manager/builder/header_footer.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Characters the page's encoding cannot hold (from descriptions or lists in another encoding)
// become numeric character references instead of "?".
QString withReferences(const QString& text, platform::TextEncoding encoding) {
    QString out;
    out.reserve(text.size());
    // Working on UCS-4 code points tests a character outside the BMP as one unit, so U+1F600
    // becomes "&#128512;" and is not split into two surrogate references.
    for (const char32_t c : text.toUcs4()) {
        if (platform::canEncode(c, encoding))
            out += QString::fromUcs4(&c, 1);
        else
            out += "&#" + QString::number(uint(c)) + ';';
    }
    return out;
}

// The local references (src, href, background) of a template, lower-cased like every file the
// build publishes; addresses with a scheme ("http:", "mailto:") and anchors are left alone.
QString lowercaseLocalReferences(const QString& text) {
    static const QRegularExpression attribute(R"re(\b(?:src|href|background)\s*=\s*"([^"]*)")re",
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(R"re(^[a-z][a-z0-9+.-]*:)re", QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString reference = match.captured(1);
        if (reference.startsWith('#') || scheme.match(reference).hasMatch()) continue;
        result.replace(match.capturedStart(1), match.capturedLength(1), reference.toLower());
    }
    return result;
}

}  // namespace

QString ReplaceString(const QString& text, const QString& placeholder, const QString& value) {
    // Only the first occurrence is replaced; a second "***CONTENT***" in the same template stays
    // in the page as written.
    const int at = text.indexOf(placeholder, 0, Qt::CaseSensitive);
    if (at < 0) return text;
    return text.left(at) + value + text.mid(at + placeholder.length());
}

QString popupScript() {
    return QStringLiteral(
        "<script language=\"JavaScript\">\r\n"
        "<!-- \r\n"
        "function openWin(url,name) \r\n"
        "{\r\n"
        "   popupWin = window.open(url, name,\"resizable=yes,scrollbars=yes\");\r\n"
        "}\r\n"
        "// -->\r\n"
        "</script>\r\n");
}

QString splicetext(const BuildSettings& settings, const QString& templateText, const QString& content,
                   bool insertScript, const QString& footer, const QString& header, const QString& index) {
    // Lower-casing keeps each reference's length, so the positions found stay valid.
    QString text = settings.ForceLowercase ? lowercaseLocalReferences(templateText) : templateText;
    QString body = content;
    if (insertScript &&
        (settings.cmbImageDisplayMethod == NewWindowScript || settings.cmbImageDisplayMethod == SecondWindowScript)) {
        bool placed = false;
        // The spellings are tried in this order and matched case-sensitively, so a tag such as
        // "</hEaD>" is not found and the script goes in front of the content. Only the first
        // occurrence of the spelling found receives the script.
        for (const char* closingHead : {"</HEAD>", "</Head>", "</head>"}) {
            if (text.contains(QLatin1String(closingHead), Qt::CaseSensitive)) {
                text = ReplaceString(text, closingHead, popupScript() + closingHead);
                placed = true;
                break;
            }
        }
        if (!placed) body = popupScript() + body;
    }
    // Each placeholder is looked up in the text as it stands after the previous substitutions.
    text = ReplaceString(text, ContentPlaceholder, body);
    text = ReplaceString(text, IndexPlaceholder, index);
    text = ReplaceString(text, HeaderPlaceholder, header);
    text = ReplaceString(text, FooterPlaceholder, footer);
    return text;
}

QString decodeUserText(const QByteArray& data, platform::TextForm* form) {
    return platform::decodeFileText(data, form);
}

QString loadTemplate(const QString& path, platform::TextForm* form) {
    QFile file(path);
    // An empty path and a file that cannot be opened both raise the error; form is filled only by
    // a successful decode.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) throw PageBuildError("Cannot read the template " + path);
    return decodeUserText(file.readAll(), form);
}

void writePage(const QString& path, const QString& text, const platform::TextForm& form, BuildStep* step) {
    platform::TextForm pageForm = form;
    // A page is a new file: half a character ending its template is simply left out.
    pageForm.endsInHalfCharacter = false;
    QString normalised = text;
    // CR LF and lone CR become LF, so that encodeFileText can apply the template's line ends:
    // "a\r\nb\r" becomes "a\nb\n".
    normalised.replace("\r\n", "\n").replace('\r', '\n');
    // One trailing line end is dropped before one is added back. "a" and "a\n" both end as "a\n",
    // so a single line end is never doubled.
    if (normalised.endsWith('\n')) normalised.chop(1);
    const std::optional<QByteArray> data =
        platform::encodeFileText(withReferences(normalised + '\n', pageForm.encoding), pageForm);
    // A failed encode and a failed write raise the same error, which names the path.
    if (!data || !writeBuildFile(path, *data, step)) throw PageBuildError("Cannot write the page " + path);
}

/*
 * Holds an INI file as its lines, each kept as raw bytes, line end and decoded text, grouped into
 * sections. serialize writes the byte-order mark and then every line's raw bytes and end, so
 * untouched lines come back byte for byte. Section 0 holds the lines before the first header and
 * has no header. Lookups go through case-folded indexes in which the first occurrence of a name
 * wins; edits rebuild them, reindexSections when sections change and indexKeys when a section's
 * lines change. Values are stored through encodeIniValue, which escapes what reading would lose,
 * and are decoded again by splitKeyValue.
 */
#include "platform/ini_document.h"

#include <algorithm>

namespace platform {

namespace {

// An escape is this character followed by two hex digits, or by "u" and four.
constexpr char16_t kEscape = 0x10;  // DLE

// Case folding makes section and key lookups ignore case.
QString fold(const QString& name) { return name.toCaseFolded(); }

bool isSectionHeader(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith('[')) return false;
    // The name ends at the first "]" and anything after it is ignored: "[ Main ] ; x" names
    // "Main".
    const int close = t.indexOf(']');
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Splits "key = value" into its trimmed parts; blank lines, comments and lines without "=" have no key.
bool splitKeyValue(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    // Only ";" marks a comment.
    if (t.isEmpty() || t.startsWith(';')) return false;
    const int eq = t.indexOf('=');
    if (eq < 0) return false;
    *key = t.left(eq).trimmed();
    if (!value) return true;
    // With no value wanted, the line is only checked for a key, as indexKeys and setValue do.
    QString v = t.mid(eq + 1).trimmed();
    // The profile API drops one pair of surrounding quotes.
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    *value = decodeIniValue(v);
    return true;
}

// Example: " x" escapes its leading space as the escape character, "20", then "x"; in "\"a\"" only
// the first quote is escaped, which is enough to stop the pair being dropped.
bool mustEscape(const QString& value, qsizetype i, TextEncoding encoding) {
    const QChar ch = value[i];
    if (ch == '\r' || ch == '\n' || ch.unicode() == kEscape) return true;
    if (!canEncode(ch.unicode(), encoding)) return true;
    const bool edge = i == 0 || i == value.size() - 1;
    if (edge && ch.isSpace()) return true;  // reading trims blanks at the ends
    // Reading drops a pair of quotes around the value.
    return i == 0 && value.size() >= 2 && (ch == '"' || ch == '\'') && value.back() == ch;
}

bool isHexDigit(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The value of count hexadecimal digits at from, or -1 when there are not that many.
int hexDigits(const QString& text, qsizetype from, int count) {
    // Too few characters left gives -1 instead of reading past the end.
    if (from + count > text.size()) return -1;
    for (qsizetype i = from; i < from + count; ++i)
        if (!isHexDigit(text[i])) return -1;
    return text.mid(from, count).toInt(nullptr, 16);
}

}  // namespace

QString encodeIniValue(const QString& value, TextEncoding encoding) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (!mustEscape(value, i, encoding)) {
            out += value[i];
            continue;
        }
        const char16_t code = value[i].unicode();
        out += QChar(kEscape);
        // Each UTF-16 unit is escaped on its own: a newline becomes the escape character and "0A",
        // U+20AC the escape character, "u" and "20AC".
        if (code <= 0xFF) out += QString::asprintf("%02X", code);
        else out += QString::asprintf("u%04X", code);
    }
    return out;
}

QString decodeIniValue(const QString& stored) {
    // Text with no escape character is returned unchanged.
    if (!stored.contains(QChar(kEscape))) return stored;
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i].unicode() == kEscape) {
            // The two-digit form is tried first; "u" is not a hex digit, so the two forms cannot
            // be confused.
            if (const int byte = hexDigits(stored, i + 1, 2); byte >= 0) {
                out += QChar(char16_t(byte));
                // Together with the loop's ++i this skips the escape character and both digits;
                // the 5 below skips "u" and four digits.
                i += 2;
                continue;
            }
            if (i + 1 < stored.size() && stored[i + 1] == 'u') {
                if (const int code = hexDigits(stored, i + 2, 4); code >= 0) {
                    out += QChar(char16_t(code));
                    i += 5;
                    continue;
                }
            }
        }
        out += stored[i];  // not an escape this layer wrote: kept as it is
    }
    return out;
}

IniDocument IniDocument::parse(const QByteArray& input) {
    IniDocument doc;
    doc.form_ = textFormOf(input);
    const TextEncoding encoding = doc.form_.encoding;
    // The mark is cut off here and written back by serialize.
    const QByteArray bytes = input.sliced(byteOrderMarkOf(doc.form_).size());
    const qsizetype unit = unitSize(encoding);
    const auto unitAt = [&](qsizetype i) { return codeUnitAt(bytes, i, encoding); };

    doc.sections_.push_back(Section{});
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype stop = start;
        while (stop < bytes.size() && unitAt(stop) != '\r' && unitAt(stop) != '\n') stop += unit;
        // The clamp keeps stop inside the data when its length is not a whole number of units.
        stop = std::min(stop, bytes.size());
        qsizetype next = stop;
        // CR LF counts as one line end, a lone CR or LF as one unit: "a\r\nb" gives line "a" with
        // end "\r\n" and line "b" with no end.
        if (next < bytes.size()) next += (unitAt(next) == '\r' && unitAt(next + unit) == '\n') ? 2 * unit : unit;
        Line line;
        line.raw = bytes.mid(start, stop - start);
        line.end = bytes.mid(stop, next - stop);
        line.text = decodeText(line.raw, encoding);
        QString name;
        if (isSectionHeader(line.text, &name)) {
            Section section;
            section.name = name;
            section.hasHeader = true;
            doc.sections_.push_back(std::move(section));
        }
        doc.sections_.back().lines.push_back(std::move(line));
        start = next;
    }
    // The indexes are built once every line has been placed.
    for (Section& section : doc.sections_) indexKeys(section);
    doc.reindexSections();
    return doc;
}

QByteArray IniDocument::serialize() const {
    QByteArray out;
    out += byteOrderMarkOf(form_);
    for (const Section& section : sections_)
        for (const Line& line : section.lines) out += line.raw + line.end;
    return out;
}

void IniDocument::reindexSections() {
    sectionIndex_.clear();
    // Of sections that share a folded name only the first is indexed; the rest stay in the output
    // but cannot be looked up.
    for (int i = 0; i < int(sections_.size()); ++i)
        if (sections_[i].hasHeader && !sectionIndex_.contains(fold(sections_[i].name)))
            sectionIndex_.insert(fold(sections_[i].name), i);
}

int IniDocument::findSection(const QString& section) const { return sectionIndex_.value(fold(section), -1); }

void IniDocument::indexKeys(Section& section) {
    section.keyIndex.clear();
    for (int i = section.hasHeader ? 1 : 0; i < int(section.lines.size()); ++i) {
        QString k;
        if (splitKeyValue(section.lines[i].text, &k, nullptr) && !section.keyIndex.contains(fold(k)))
            section.keyIndex.insert(fold(k), i);
    }
}

int IniDocument::findKey(const Section& section, const QString& key) const {
    return section.keyIndex.value(fold(key), -1);
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const int s = findSection(section);
    if (s < 0) return std::nullopt;
    const int at = findKey(sections_[s], key);
    if (at < 0) return std::nullopt;
    QString k, v;
    // The value is parsed again from the line's text, with quotes dropped and escapes decoded.
    splitKeyValue(sections_[s].lines[at].text, &k, &v);
    return v;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList out;
    for (const auto& [key, value] : pairs(section)) out << key;
    return out;
}

std::vector<std::pair<QString, QString>> IniDocument::pairs(const QString& section) const {
    std::vector<std::pair<QString, QString>> out;
    const int s = findSection(section);
    if (s < 0) return out;
    const Section& sec = sections_[s];
    for (int i = 1; i < int(sec.lines.size()); ++i) {
        QString k, v;
        if (splitKeyValue(sec.lines[i].text, &k, &v) && !k.isEmpty()) out.emplace_back(k, v);
    }
    return out;
}

QStringList IniDocument::sectionNames() const {
    QStringList names;
    for (const Section& section : sections_)
        if (section.hasHeader) names << section.name;
    return names;
}

IniDocument::Line IniDocument::makeLine(const QString& text, const QByteArray& end) const {
    return Line{encodeText(text, form_.encoding), end, text};
}

QByteArray IniDocument::defaultLineEnd() const {
    // The file's first line end is reused so added lines match it; a file with no line end gets CR
    // LF in its own encoding.
    for (const Section& section : sections_)
        for (const Line& line : section.lines)
            if (!line.end.isEmpty()) return line.end;
    return encodeText("\r\n", form_.encoding);
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    const QString stored = encodeIniValue(value, form_.encoding);
    const QByteArray end = defaultLineEnd();
    const int s = findSection(section);
    if (s < 0) {
        // A new section goes at the end, after a blank line.
        Section* last = &sections_.back();
        if (!last->lines.empty()) {
            // A last line without an end gets one so that the new header starts on its own line; a
            // blank separator is added only when the last line is not already blank.
            if (last->lines.back().end.isEmpty()) last->lines.back().end = end;
            if (!last->lines.back().text.trimmed().isEmpty()) last->lines.push_back(makeLine(QString(), end));
        }
        Section added;
        added.name = section;
        added.hasHeader = true;
        added.lines.push_back(makeLine("[" + section + "]", end));
        added.lines.push_back(makeLine(key + "=" + stored, end));
        indexKeys(added);
        sections_.push_back(std::move(added));
        reindexSections();
        return;
    }
    Section& sec = sections_[s];
    const int at = findKey(sec, key);
    if (at >= 0) {
        // The key keeps the spelling it already has in the file, the line its end.
        QString existingKey;
        splitKeyValue(sec.lines[at].text, &existingKey, nullptr);
        // Lookup ignores case, so setting "Port" over "port = 1" writes "port=" and the new value,
        // without the old spacing.
        sec.lines[at] = makeLine(existingKey + "=" + stored, sec.lines[at].end);
        return;
    }
    // New keys go after the section's last non-blank line.
    int insertAt = int(sec.lines.size());
    while (insertAt > 1 && sec.lines[insertAt - 1].text.trimmed().isEmpty()) --insertAt;
    // The line before the new one gets an end when it had none, as the file's last line may not.
    if (sec.lines[insertAt - 1].end.isEmpty()) sec.lines[insertAt - 1].end = end;
    sec.lines.insert(sec.lines.begin() + insertAt, makeLine(key + "=" + stored, end));
    // Lines after the insertion have moved, so the key index is rebuilt.
    indexKeys(sec);
}

void IniDocument::eraseSection(const QString& section) {
    const int s = findSection(section);
    if (s < 0) return;
    // The header and every line up to the next header go; only the first of several sections
    // sharing the name is removed.
    sections_.erase(sections_.begin() + s);
    reindexSections();
}

void IniDocument::deleteKey(const QString& section, const QString& key) {
    const int s = findSection(section);
    if (s < 0) return;
    Section& sec = sections_[s];
    const int at = findKey(sec, key);
    if (at < 0) return;
    // Only the first matching line goes; a later duplicate key becomes the one found once
    // indexKeys runs.
    sec.lines.erase(sec.lines.begin() + at);
    indexKeys(sec);
}

}  // namespace platform

#include "ui/documents/pdf_fonts.h"

#include "models/json.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

// The fonts live in the style layer's resource bundle; a program that never applied the theme has not loaded it.
static void loadAssetBundle()
{
    Q_INIT_RESOURCE(wb_assets);
}

namespace wb::billingpdf {
namespace {

QByteArray readFontFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("billing document: cannot read the font " + toStd(path) + ": " +
                                 toStd(file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        throw std::runtime_error("billing document: the font " + toStd(path) + " is empty");
    return bytes;
}

namespace fontfix {

quint16 u16(const QByteArray& b, qsizetype at)
{
    return static_cast<quint16>((static_cast<quint8>(b[at]) << 8) | static_cast<quint8>(b[at + 1]));
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}

void put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xFF);
}

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    put16(b, at, static_cast<quint16>(v >> 16));
    put16(b, at + 2, static_cast<quint16>(v & 0xFFFF));
}

void append16(QByteArray& b, quint16 v)
{
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

// The offset of a table's record in the font's directory; -1 when it has none.
qsizetype tableRecord(const QByteArray& font, const char* tag)
{
    if (font.size() < 12)
        return -1;
    const int tables = u16(font, 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype at = 12 + 16 * i;
        if (at + 16 > font.size())
            return -1;
        if (font.mid(at, 4) == tag)
            return at;
    }
    return -1;
}

// The table of a directory record; empty for no record or a table that lies outside the font.
QByteArray tableAt(const QByteArray& font, qsizetype record)
{
    if (record < 0)
        return {};
    const quint32 at = u32(font, record + 8);
    const quint32 length = u32(font, record + 12);
    if (qsizetype(at) + length > font.size())
        return {};
    return font.mid(at, length);
}

quint32 checksum(const QByteArray& table);

// The font with the table of a directory record replaced: the new table goes at the end of the file and the
// directory points to it; the old one stays unused.
QByteArray replaced(const QByteArray& font, qsizetype record, const QByteArray& table)
{
    QByteArray out = font;
    while (out.size() % 4)
        out.append('\0');
    const quint32 newAt = static_cast<quint32>(out.size());
    out.append(table);
    while (out.size() % 4)
        out.append('\0');
    put32(out, record + 4, checksum(table));
    put32(out, record + 8, newAt);
    put32(out, record + 12, static_cast<quint32>(table.size()));
    return out;
}

// The glyph a format 4 subtable gives a character; 0 for none.
quint16 glyphIn(const QByteArray& sub, quint16 c)
{
    if (sub.size() < 14)
        return 0;
    const int segments = u16(sub, 6) / 2;
    if (16 + 8 * segments > sub.size())
        return 0;
    for (int i = 0; i < segments; ++i) {
        const qsizetype endAt = 14 + 2 * i;
        const quint16 end = u16(sub, endAt);
        if (end < c)
            continue;
        const quint16 start = u16(sub, 16 + 2 * segments + 2 * i);
        if (start > c)
            return 0;
        const quint16 delta = u16(sub, 16 + 4 * segments + 2 * i);
        const qsizetype rangeAt = 16 + 6 * segments + 2 * i;
        const quint16 range = u16(sub, rangeAt);
        if (range == 0)
            return static_cast<quint16>(c + delta);
        const qsizetype glyphAt = rangeAt + range + 2 * (c - start);
        if (glyphAt + 2 > sub.size())
            return 0;
        const quint16 glyph = u16(sub, glyphAt);
        return glyph == 0 ? 0 : static_cast<quint16>(glyph + delta);
    }
    return 0;
}

// The subtable with one more segment that maps `c` alone to `glyph`. Every segment keeps its idRangeOffset: the
// new entry goes in front of the others in each of the four arrays, so every offset into the glyph array moves
// by as much as the array itself.
QByteArray withSegment(const QByteArray& sub, quint16 c, quint16 glyph)
{
    const int segments = u16(sub, 6) / 2;
    const quint16 length = u16(sub, 2);
    const int grown = segments + 1;
    int power = 1;
    int selector = 0;
    while (power * 2 <= grown) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    append16(out, 4);
    append16(out, static_cast<quint16>(length + 8));
    append16(out, u16(sub, 4));
    append16(out, static_cast<quint16>(grown * 2));
    append16(out, static_cast<quint16>(power * 2));
    append16(out, static_cast<quint16>(selector));
    append16(out, static_cast<quint16>(grown * 2 - power * 2));
    auto array = [&](qsizetype from, quint16 first) {
        append16(out, first);
        out.append(sub.mid(from, 2 * segments));
    };
    array(14, c);
    append16(out, 0);
    array(16 + 2 * segments, c);
    array(16 + 4 * segments, static_cast<quint16>(glyph - c));
    array(16 + 6 * segments, 0);
    out.append(sub.mid(16 + 8 * segments, length - (16 + 8 * segments)));
    return out;
}

quint32 checksum(const QByteArray& table)
{
    QByteArray padded = table;
    while (padded.size() % 4)
        padded.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// Qt maps a tab that the font lacks to the font's space glyph, and its PDF writer names each embedded glyph by
// the lowest character that maps to it: the space glyph would then copy and search as U+0009. Giving the tab a
// glyph of its own, the font's empty carriage-return glyph, leaves the space glyph to the space. A font that
// maps the tab already, or has no carriage-return glyph to lend, or does not read, is returned as it came.
QByteArray withTabOfItsOwn(const QByteArray& font)
{
    try {
        const qsizetype record = tableRecord(font, "cmap");
        const QByteArray cmap = tableAt(font, record);
        if (cmap.size() < 4)
            return font;
        const int encodings = u16(cmap, 2);
        if (4 + 8 * encodings > cmap.size())
            return font;
        // Subtables by their old offset, in the order they first appear; several records may share one.
        std::vector<std::pair<quint32, QByteArray>> subtables;
        bool changed = false;
        for (int i = 0; i < encodings; ++i) {
            const quint32 offset = u32(cmap, 4 + 8 * i + 4);
            if (std::any_of(subtables.begin(), subtables.end(), [&](const auto& s) { return s.first == offset; }))
                continue;
            if (offset + 4 > cmap.size())
                return font;
            const quint16 format = u16(cmap, offset);
            quint32 length = format >= 8 && format != 14 ? u32(cmap, offset + 4) : u16(cmap, offset + 2);
            if (format == 14)
                length = u32(cmap, offset + 2);
            if (offset + length > cmap.size())
                return font;
            QByteArray sub = cmap.mid(offset, length);
            if (format == 4 && u16(cmap, 4 + 8 * i) != 1 && glyphIn(sub, 0x0009) == 0) {
                const quint16 returnGlyph = glyphIn(sub, 0x000D);
                // The segments are sorted and must not overlap: the tab's goes in front of all others.
                const int segments = u16(sub, 6) / 2;
                const bool fits = segments > 0 && u16(sub, 16 + 2 * segments) > 0x0009;
                if (returnGlyph != 0 && fits && sub.size() + 8 <= 0xFFFF) {
                    sub = withSegment(sub, 0x0009, returnGlyph);
                    changed = true;
                }
            }
            subtables.emplace_back(offset, sub);
        }
        if (!changed)
            return font;
        QByteArray rebuilt = cmap.left(4 + 8 * encodings);
        std::map<quint32, quint32> moved;
        for (const auto& [offset, sub] : subtables) {
            moved[offset] = static_cast<quint32>(rebuilt.size());
            rebuilt.append(sub);
            while (rebuilt.size() % 2)
                rebuilt.append('\0');
        }
        for (int i = 0; i < encodings; ++i)
            put32(rebuilt, 4 + 8 * i + 4, moved.at(u32(cmap, 4 + 8 * i + 4)));
        return replaced(font, record, rebuilt);
    } catch (...) {
        return font;
    }
}

// The font's family renamed, so that the layout finds these faces and no other copy of the family installed
// on the machine or registered by the application (which would be drawn and embedded instead). The PostScript
// name, which the PDF shows, stays. Only the family entries (name ids 1 and 16) of a format 0 table change.
QByteArray withFamily(const QByteArray& font, const QString& family)
{
    try {
        const qsizetype record = tableRecord(font, "name");
        const QByteArray name = tableAt(font, record);
        if (name.size() < 6)
            return font;
        if (u16(name, 0) != 0)
            return font;
        const int count = u16(name, 2);
        const quint16 storage = u16(name, 4);
        if (6 + 12 * count > name.size())
            return font;
        QByteArray utf16;
        for (const QChar c : family)
            append16(utf16, c.unicode());
        const QByteArray latin = family.toLatin1();
        QByteArray records;
        QByteArray strings;
        for (int i = 0; i < count; ++i) {
            const qsizetype r = 6 + 12 * i;
            const quint16 platform = u16(name, r);
            const quint16 id = u16(name, r + 6);
            QByteArray text = name.mid(storage + u16(name, r + 10), u16(name, r + 8));
            if (id == 1 || id == 16)
                text = platform == 1 ? latin : utf16;
            records.append(name.mid(r, 8));
            append16(records, static_cast<quint16>(text.size()));
            append16(records, static_cast<quint16>(strings.size()));
            strings.append(text);
        }
        QByteArray rebuilt;
        append16(rebuilt, 0);
        append16(rebuilt, static_cast<quint16>(count));
        append16(rebuilt, static_cast<quint16>(6 + records.size()));
        rebuilt.append(records);
        rebuilt.append(strings);
        return replaced(font, record, rebuilt);
    } catch (...) {
        return font;
    }
}

} // namespace fontfix

// A face of the document's own family; a font that is no TrueType file stays as it came and fails later.
QByteArray documentFace(const QByteArray& bytes)
{
    return fontfix::withFamily(fontfix::withTabOfItsOwn(bytes), QStringLiteral("Workbloom Document Font"));
}

} // namespace

DocumentFonts::DocumentFonts(const QString& regularFile, const QString& boldFile)
{
    static const bool bundleLoaded = (loadAssetBundle(), true);
    (void)bundleLoaded;
    const QByteArray regular = documentFace(readFontFile(regularFile));
    const QByteArray bold = documentFace(readFontFile(boldFile));
    m_regular = add(regular, regularFile);
    m_bold = add(bold, boldFile);
    const QStringList families = QFontDatabase::applicationFontFamilies(m_regular);
    m_family = families.value(0);
    if (!QFontDatabase::applicationFontFamilies(m_bold).contains(m_family)) {
        release();
        throw std::runtime_error("billing document: the regular and the bold font are not of one family");
    }
}

DocumentFonts::~DocumentFonts()
{
    release();
}

QFont DocumentFonts::font(bool bold, qreal size) const
{
    QFont f(m_family);
    f.setPointSizeF(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Outlines as designed: the PDF is scaled freely, hinted advances would only skew the spacing.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Shaping swaps in ligatures and contextual forms (the "fi" ligature, a hyphen or a bracket raised between
    // digits or capitals) whose glyphs have no character behind them in the embedded font: the text would
    // copy and search wrongly. Plain character-to-glyph mapping keeps every glyph extractable.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setKerning(true);
    return f;
}

int DocumentFonts::add(const QByteArray& bytes, const QString& path)
{
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0) {
        release();
        throw std::runtime_error("billing document: " + toStd(path) + " is not a usable font");
    }
    return id;
}

void DocumentFonts::release()
{
    for (int* id : {&m_regular, &m_bold}) {
        if (*id >= 0)
            QFontDatabase::removeApplicationFont(*id);
        *id = -1;
    }
}

} // namespace wb::billingpdf

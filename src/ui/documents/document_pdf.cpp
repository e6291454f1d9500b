#include "ui/documents/document_pdf.h"

#include "models/errors.h"
#include "platform/async.h"
#include "ui/kit/format.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtDebug>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The fonts live in the style layer's resource bundle; a program that never applied the theme has not loaded it.
static void loadAssetBundle()
{
    Q_INIT_RESOURCE(wb_assets);
}

namespace wb {
namespace {

// A4 portrait in points; the painter works in points (72 dpi).
constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMargin = 40;
constexpr qreal kContentWidth = kPageWidth - 2 * kMargin;
constexpr qreal kContentBottom = kPageHeight - kMargin;
constexpr qreal kCellPadding = 4;
constexpr qreal kRuleWidth = 0.5;
constexpr qreal kEpsilon = 0.01;

const QColor kTextColor(0x00, 0x00, 0x00);
const QColor kSecondaryColor(0x61, 0x61, 0x61);
const QColor kRuleColor(0x9E, 0x9E, 0x9E);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
const QColor kSignatureColor(0x75, 0x75, 0x75);

const QString kRegularFontFile = QStringLiteral(":/fonts/Manrope-400.ttf");
const QString kBoldFontFile = QStringLiteral(":/fonts/Manrope-700.ttf");

// ---------------------------------------------------------------------------------------------------------------
// Reading the document

using Requisites = BillingRequisites;
using Item = BillingDocumentItem;
using Document = BillingDocumentData;

QString requisite(const Requisites& r, const char* key)
{
    const auto it = r.find(key);
    return it == r.end() ? QString() : it->second;
}

bool has(const Requisites& r, const char* key)
{
    return r.find(key) != r.end();
}

// ---------------------------------------------------------------------------------------------------------------
// Texts of the document

QString number(const Document& doc, double value)
{
    return money(value, doc.ru ? QStringLiteral("ru") : QStringLiteral("en"));
}

QString day(const Document& doc, QDate date)
{
    if (doc.ru)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("d MMM yyyy"));
}

QString titleLine(const Document& doc)
{
    if (doc.ru && doc.kind == QStringLiteral("act"))
        return QStringLiteral("Акт № ") + doc.number + QStringLiteral(" от ") + day(doc, doc.issued);
    if (doc.ru && doc.kind == QStringLiteral("invoice"))
        return QStringLiteral("Счёт на оплату № ") + doc.number + QStringLiteral(" от ") + day(doc, doc.issued);
    if (!doc.ru && doc.kind == QStringLiteral("act"))
        return QStringLiteral("Certificate of services rendered No. ") + doc.number;
    return QStringLiteral("Invoice No. ") + doc.number;
}

QString periodText(const Document& doc)
{
    if (!doc.from || !doc.to)
        return {};
    return (doc.ru ? QStringLiteral("Период: ") : QStringLiteral("Period: ")) + day(doc, *doc.from) +
           QStringLiteral(" — ") + day(doc, *doc.to);
}

QString executorName(const Document& doc)
{
    const Requisites& r = doc.executor;
    QString name = has(r, "company_name") ? requisite(r, "company_name") : requisite(r, "full_name");
    if (!doc.ru)
        return name;
    const QString status = requisite(r, "legal_status");
    if (status == QStringLiteral("self_employed"))
        name += QStringLiteral(" (самозанятый, плательщик НПД)");
    else if (status == QStringLiteral("ip"))
        name = QStringLiteral("ИП ") + name;
    return name;
}

QStringList partyLines(const Document& doc, const Requisites& r, bool isExecutor)
{
    QStringList lines;
    auto add = [&](const char* key, const QString& prefix) {
        if (has(r, key))
            lines << prefix + requisite(r, key);
    };
    if (doc.ru) {
        if (has(r, "inn")) {
            QString line = QStringLiteral("ИНН ") + requisite(r, "inn");
            if (has(r, "kpp"))
                line += QStringLiteral(", КПП ") + requisite(r, "kpp");
            lines << line;
        }
        if (has(r, "ogrn"))
            lines << (requisite(r, "legal_status") == QStringLiteral("ip") ? QStringLiteral("ОГРНИП ")
                                                                           : QStringLiteral("ОГРН ")) +
                         requisite(r, "ogrn");
        add("address", QString());
        if (isExecutor) {
            if (has(r, "account")) {
                QString line = QStringLiteral("Р/с ") + requisite(r, "account");
                if (has(r, "bank_name"))
                    line += QStringLiteral(", ") + requisite(r, "bank_name");
                lines << line;
            }
            if (has(r, "bik"))
                lines << QStringLiteral("БИК ") + requisite(r, "bik") + QStringLiteral(", к/с ") +
                             requisite(r, "corr_account");
        } else {
            add("contract", QStringLiteral("Основание: "));
        }
        add("email", QStringLiteral("E-mail: "));
        add("phone", QStringLiteral("Тел.: "));
        return lines;
    }
    add("address", QString());
    add("country", QString());
    if (isExecutor) {
        add("bank_name", QStringLiteral("Bank: "));
        if (has(r, "iban"))
            lines << QStringLiteral("Account / IBAN: ") + requisite(r, "iban");
        else if (has(r, "account"))
            lines << QStringLiteral("Account / IBAN: ") + requisite(r, "account");
        add("swift", QStringLiteral("SWIFT: "));
    } else {
        add("contract", QStringLiteral("Contract: "));
    }
    add("email", QStringLiteral("E-mail: "));
    return lines;
}

// ---------------------------------------------------------------------------------------------------------------
// Fonts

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
        if (record < 0)
            return font;
        const quint32 cmapAt = u32(font, record + 8);
        const quint32 cmapLength = u32(font, record + 12);
        if (qsizetype(cmapAt) + cmapLength > font.size() || cmapLength < 4)
            return font;
        const QByteArray cmap = font.mid(cmapAt, cmapLength);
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
        if (record < 0)
            return font;
        const quint32 at = u32(font, record + 8);
        const quint32 length = u32(font, record + 12);
        if (qsizetype(at) + length > font.size() || length < 6)
            return font;
        const QByteArray name = font.mid(at, length);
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

// Both faces read from their files for this document and registered while it is drawn, under a family name of
// their own: they are that family's only regular and bold, so the fonts the layout asks for are the ones embedded
// even where the same family is installed or registered by the application too.
class DocumentFonts
{
public:
    DocumentFonts(const QString& regularFile, const QString& boldFile)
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
    ~DocumentFonts() { release(); }
    DocumentFonts(const DocumentFonts&) = delete;
    DocumentFonts& operator=(const DocumentFonts&) = delete;

    QFont font(bool bold, qreal size) const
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

private:
    // A face of the document's own family; a font that is no TrueType file stays as it came and fails later.
    static QByteArray documentFace(const QByteArray& bytes)
    {
        return fontfix::withFamily(fontfix::withTabOfItsOwn(bytes), QStringLiteral("Workbloom Document Font"));
    }

    int add(const QByteArray& bytes, const QString& path)
    {
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        if (id < 0) {
            release();
            throw std::runtime_error("billing document: " + toStd(path) + " is not a usable font");
        }
        return id;
    }

    void release()
    {
        for (int* id : {&m_regular, &m_bold}) {
            if (*id >= 0)
                QFontDatabase::removeApplicationFont(*id);
            *id = -1;
        }
    }

    int m_regular = -1;
    int m_bold = -1;
    QString m_family;
};

// ---------------------------------------------------------------------------------------------------------------
// Layout: the content is a column of bands (a paragraph, the parties row, a table row, ...), each placed on a page
// whole or, when it must be, cut between two lines of text.

struct Text
{
    std::shared_ptr<QTextLayout> layout;
    QPointF at; // top left, in the band
    QColor color;
    qreal height = 0;
};

Text layText(QPaintDevice* device, QString content, const QFont& font, qreal width, Qt::Alignment align,
             const QColor& color, QPointF at)
{
    // Line breaks in a requisite (an address over two lines) stay line breaks.
    content.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(content, font, device);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return Text{std::move(layout), at, color, y};
}

// Draws the lines of a text that begin within [from, to) of its band, the band's `from` landing at `top`.
void paintText(QPainter& painter, const Text& text, qreal top, qreal from, qreal to)
{
    painter.setPen(text.color);
    const QPointF origin(kMargin + text.at.x(), top - from + text.at.y());
    for (int i = 0; i < text.layout->lineCount(); ++i) {
        const QTextLine line = text.layout->lineAt(i);
        const qreal lineTop = text.at.y() + line.y();
        if (lineTop < from - kEpsilon || lineTop >= to - kEpsilon)
            continue;
        line.draw(&painter, origin);
    }
}

// The offsets in a band where a cut passes between lines of every text.
std::vector<qreal> cutsBetweenLines(const std::vector<Text>& texts, qreal height)
{
    std::vector<std::pair<qreal, qreal>> lines;
    for (const Text& t : texts) {
        for (int i = 0; i < t.layout->lineCount(); ++i) {
            const QTextLine line = t.layout->lineAt(i);
            lines.emplace_back(t.at.y() + line.y(), t.at.y() + line.y() + line.height());
        }
    }
    std::vector<qreal> cuts;
    for (const auto& [top, bottom] : lines) {
        (void)top;
        if (bottom >= height - kEpsilon)
            continue;
        const bool clean = std::none_of(lines.begin(), lines.end(), [c = bottom](const auto& l) {
            return l.first < c - kEpsilon && l.second > c + kEpsilon;
        });
        if (clean)
            cuts.push_back(bottom);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end(), [](qreal a, qreal b) { return b - a < kEpsilon; }), cuts.end());
    return cuts;
}

struct Band
{
    qreal height = 0;
    qreal gapBefore = 0;
    // Moved whole to the next page when it does not fit; cut only when it is taller than a page.
    bool keepTogether = true;
    // A table row: the table's header row opens every page the table is continued on.
    const Band* header = nullptr;
    std::vector<qreal> cuts;
    // Paints the part [from, to) of the band with its `from` at page height `top`.
    std::function<void(QPainter&, qreal top, qreal from, qreal to)> paint;
};

struct TableColumn
{
    qreal width;
    Qt::Alignment align;
};

class DocumentLayout
{
public:
    DocumentLayout(const Document& doc, const DocumentFonts& fonts, QPaintDevice* device)
        : m_doc(doc), m_fonts(fonts), m_device(device)
    {
    }

    // The bands of the document from top to bottom.
    std::vector<std::unique_ptr<Band>> build()
    {
        const Document& d = m_doc;
        paragraph(titleLine(d), m_fonts.font(true, 15), kTextColor, 0);
        if (const QString period = periodText(d); !period.isEmpty())
            paragraph(period, m_fonts.font(false, 9), kSecondaryColor, 0);
        if (!d.ru)
            paragraph(QStringLiteral("Date: ") + day(d, d.issued), m_fonts.font(false, 9), kSecondaryColor, 0);
        parties(16);
        table(16);
        totalBlock(8);
        if (d.ru)
            paragraph(QStringLiteral("Всего оказано услуг ") + QString::number(d.items.size()) +
                          QStringLiteral(" на сумму: ") + d.totalWords,
                      m_fonts.font(false, 9), kTextColor, 8);
        else
            paragraph(QStringLiteral("Amount in words: ") + d.totalWords, m_fonts.font(false, 9), kTextColor, 8);
        if (d.ru && d.kind == QStringLiteral("act"))
            paragraph(QStringLiteral("Вышеперечисленные услуги выполнены полностью и в срок. Заказчик претензий по "
                                     "объёму, качеству и срокам оказания услуг не имеет."),
                      m_fonts.font(false, 9), kTextColor, 8);
        if (d.ru && requisite(d.executor, "legal_status") == QStringLiteral("self_employed"))
            paragraph(QStringLiteral("Исполнитель применяет специальный налоговый режим «Налог на профессиональный "
                                     "доход» (422-ФЗ). Чек будет сформирован в приложении «Мой налог» после оплаты."),
                      m_fonts.font(false, 8), kSecondaryColor, 6);
        signatures(36);
        return std::move(m_bands);
    }

private:
    Band& add(qreal gapBefore)
    {
        m_bands.push_back(std::make_unique<Band>());
        m_bands.back()->gapBefore = gapBefore;
        return *m_bands.back();
    }

    Text text(const QString& content, const QFont& font, qreal width, QColor color, QPointF at,
              Qt::Alignment align = Qt::AlignLeft)
    {
        return layText(m_device, content, font, width, align, color, at);
    }

    static auto painter(std::vector<Text> texts)
    {
        return [texts = std::move(texts)](QPainter& p, qreal top, qreal from, qreal to) {
            for (const Text& t : texts)
                paintText(p, t, top, from, to);
        };
    }

    // Text across the content width, cut between lines where a page ends.
    void paragraph(const QString& content, const QFont& font, const QColor& color, qreal gapBefore,
                   Qt::Alignment align = Qt::AlignLeft)
    {
        Band& band = add(gapBefore);
        std::vector<Text> texts{text(content, font, kContentWidth, color, {0, 0}, align)};
        band.height = texts.front().height;
        band.keepTogether = false;
        band.cuts = cutsBetweenLines(texts, band.height);
        band.paint = painter(std::move(texts));
    }

    // A party block: the label, a gap of 2, the name, then one line per requisite.
    qreal party(std::vector<Text>& texts, qreal x, qreal width, const QString& label, const QString& name,
                const QStringList& lines)
    {
        qreal y = 0;
        auto put = [&](const QString& content, const QFont& font, const QColor& color) {
            texts.push_back(text(content, font, width, color, {x, y}));
            y += texts.back().height;
        };
        put(label, m_fonts.font(false, 8), kSecondaryColor);
        y += 2;
        put(name, m_fonts.font(true, 10), kTextColor);
        for (const QString& line : lines)
            put(line, m_fonts.font(false, 9), kTextColor);
        return y;
    }

    void parties(qreal gapBefore)
    {
        const Document& d = m_doc;
        constexpr qreal kGap = 20;
        const qreal width = (kContentWidth - kGap) / 2;
        std::vector<Text> texts;
        const qreal left = party(texts, 0, width, d.ru ? QStringLiteral("Исполнитель") : QStringLiteral("From"),
                                 executorName(d), partyLines(d, d.executor, true));
        const QString customerLabel = !d.ru                                 ? QStringLiteral("Bill to")
                                      : d.kind == QStringLiteral("invoice") ? QStringLiteral("Плательщик")
                                                                            : QStringLiteral("Заказчик");
        const qreal right =
            party(texts, width + kGap, width, customerLabel, d.customerName, partyLines(d, d.customer, false));
        Band& band = add(gapBefore);
        band.height = std::max(left, right);
        band.cuts = cutsBetweenLines(texts, band.height);
        band.paint = painter(std::move(texts));
    }

    // One row of the items table: its cells with their inner margins, the rules around and between them.
    void tableRow(Band& band, const std::vector<TableColumn>& columns, const QStringList& cells, bool header)
    {
        const QFont font = m_fonts.font(header, 9);
        std::vector<Text> texts;
        std::vector<qreal> edges{0};
        qreal x = 0;
        qreal height = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const qreal inner = std::max<qreal>(columns[i].width - 2 * kCellPadding, 1);
            texts.push_back(text(cells.value(static_cast<int>(i)), font, inner, kTextColor,
                                 {x + kCellPadding, kCellPadding}, columns[i].align));
            height = std::max(height, texts.back().height);
            x += columns[i].width;
            edges.push_back(x);
        }
        band.height = height + 2 * kCellPadding;
        band.cuts = cutsBetweenLines(texts, band.height);
        band.paint = [texts = std::move(texts), edges = std::move(edges), header](QPainter& p, qreal top, qreal from,
                                                                                  qreal to) {
            const QRectF box(kMargin, top, kContentWidth, to - from);
            if (header)
                p.fillRect(box, kHeaderFill);
            for (const Text& t : texts)
                paintText(p, t, top, from, to);
            QPen pen(kRuleColor, kRuleWidth);
            pen.setCapStyle(Qt::SquareCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(box.left(), box.top()), QPointF(box.right(), box.top()));
            p.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()));
            for (qreal edge : edges)
                p.drawLine(QPointF(kMargin + edge, box.top()), QPointF(kMargin + edge, box.bottom()));
        };
    }

    void table(qreal gapBefore)
    {
        const Document& d = m_doc;
        const bool rush = std::any_of(d.items.begin(), d.items.end(), [](const Item& i) { return i.rush; });
        const Qt::Alignment left = Qt::AlignLeft;
        const Qt::Alignment right = Qt::AlignRight;
        const qreal fixed = 22 + 48 + 64 + (rush ? 40 : 0) + 72;
        std::vector<TableColumn> columns{{22, left}, {kContentWidth - fixed, left}, {48, right}, {64, right}};
        QStringList headers{QStringLiteral("№"),
                            d.ru ? QStringLiteral("Наименование работ, услуг") : QStringLiteral("Description"),
                            d.ru ? QStringLiteral("Часы") : QStringLiteral("Hours"),
                            d.ru ? QStringLiteral("Ставка") : QStringLiteral("Rate")};
        if (rush) {
            columns.push_back({40, right});
            headers << (d.ru ? QStringLiteral("Коэф.") : QStringLiteral("Rush"));
        }
        columns.push_back({72, right});
        headers << (d.ru ? QStringLiteral("Сумма") : QStringLiteral("Amount"));

        // The header is drawn at the table's top and again on every page the table continues on; it is no band
        // of the column itself.
        m_header = std::make_unique<Band>();
        tableRow(*m_header, columns, headers, true);
        for (std::size_t i = 0; i < d.items.size(); ++i) {
            const Item& item = d.items[i];
            QStringList cells{QString::number(i + 1), item.title, number(d, item.hours), number(d, item.rate)};
            if (rush)
                cells << QStringLiteral("×") + item.urgency;
            cells << number(d, item.amount);
            Band& band = add(i == 0 ? gapBefore : 0);
            tableRow(band, columns, cells, false);
            band.header = m_header.get();
        }
        if (d.items.empty()) {
            // A table without rows still shows its header.
            Band& band = add(gapBefore);
            band.height = m_header->height;
            band.paint = m_header->paint;
        }
    }

    void totalBlock(qreal gapBefore)
    {
        const Document& d = m_doc;
        std::vector<Text> texts;
        texts.push_back(text((d.ru ? QStringLiteral("Итого") : QStringLiteral("Total")) + QStringLiteral(": ") +
                                 number(d, d.total) + QLatin1Char(' ') + d.currency,
                             m_fonts.font(true, 11), kContentWidth, kTextColor, {0, 0}, Qt::AlignRight));
        qreal height = texts.back().height;
        if (d.vatNote) {
            texts.push_back(text(QStringLiteral("Без НДС"), m_fonts.font(false, 9), kContentWidth, kTextColor,
                                 {0, height}, Qt::AlignRight));
            height += texts.back().height;
        }
        Band& band = add(gapBefore);
        band.height = height;
        band.cuts = cutsBetweenLines(texts, height);
        band.paint = painter(std::move(texts));
    }

    // The signatures row: two halves with a gap of 30, each a label, a gap of 24 and a line to sign on.
    void signatures(qreal gapBefore)
    {
        const Document& d = m_doc;
        constexpr qreal kGap = 30;
        constexpr qreal kLineGap = 24;
        const qreal width = (kContentWidth - kGap) / 2;
        QStringList labels{d.ru ? QStringLiteral("Исполнитель") : QStringLiteral("Contractor")};
        if (d.kind == QStringLiteral("act"))
            labels << (d.ru ? QStringLiteral("Заказчик") : QStringLiteral("Client"));
        std::vector<Text> texts;
        std::vector<QRectF> rules;
        qreal height = 0;
        for (int i = 0; i < labels.size(); ++i) {
            const qreal x = i * (width + kGap);
            texts.push_back(text(labels[i], m_fonts.font(false, 9), width, kTextColor, {x, 0}));
            const qreal ruleTop = texts.back().height + kLineGap;
            rules.emplace_back(x, ruleTop, width, kRuleWidth);
            height = std::max(height, ruleTop + kRuleWidth);
        }
        Band& band = add(gapBefore);
        band.height = height;
        band.paint = [texts = std::move(texts), rules = std::move(rules)](QPainter& p, qreal top, qreal from,
                                                                          qreal to) {
            for (const Text& t : texts)
                paintText(p, t, top, from, to);
            for (const QRectF& r : rules)
                p.fillRect(r.translated(kMargin, top - from), kSignatureColor);
        };
    }

    const Document& m_doc;
    const DocumentFonts& m_fonts;
    QPaintDevice* m_device;
    std::vector<std::unique_ptr<Band>> m_bands;
    // Owned here, not in the column: the flow places it above the rows.
    std::unique_ptr<Band> m_header;
};

struct Slice
{
    const Band* band;
    qreal top;
    qreal from;
    qreal to;
};

using Pages = std::vector<std::vector<Slice>>;

// Places the bands on pages. A band that does not fit the rest of a page goes whole to the next one (a table row
// with the header row above it); only a band taller than a whole page is cut, between two lines. Paragraphs are
// cut between lines wherever a page ends. A gap that would open a page is dropped.
Pages flow(const std::vector<std::unique_ptr<Band>>& bands)
{
    Pages pages(1);
    qreal y = kMargin;
    bool pageEmpty = true;
    const Band* headerOnPage = nullptr;
    auto newPage = [&] {
        pages.emplace_back();
        y = kMargin;
        pageEmpty = true;
        headerOnPage = nullptr;
    };
    auto put = [&](const Band* band, qreal from, qreal to) {
        pages.back().push_back({band, y, from, to});
        y += to - from;
        pageEmpty = false;
    };
    for (const auto& owned : bands) {
        const Band& band = *owned;
        qreal from = 0;
        for (;;) {
            const bool needHeader = band.header && headerOnPage != band.header;
            const qreal headerHeight = needHeader ? band.header->height : 0;
            const qreal gap = pageEmpty || from > 0 ? 0 : band.gapBefore;
            const qreal room = kContentBottom - y - gap - headerHeight;
            const qreal rest = band.height - from;
            const qreal pageRoom = kContentBottom - kMargin - (band.header ? band.header->height : 0);
            auto open = [&] {
                y += gap;
                if (needHeader) {
                    put(band.header, 0, band.header->height);
                    headerOnPage = band.header;
                }
            };
            if (rest <= room + kEpsilon) {
                open();
                put(&band, from, band.height);
                break;
            }
            if (!pageEmpty && band.keepTogether && rest <= pageRoom + kEpsilon) {
                newPage();
                continue;
            }
            qreal cut = -1;
            for (qreal c : band.cuts) {
                if (c > from + kEpsilon && c - from <= room + kEpsilon)
                    cut = c;
            }
            if (cut < 0) {
                if (!pageEmpty) {
                    newPage();
                    continue;
                }
                // Not even one line fits an empty page: give it the page and go on below it.
                cut = std::min(band.height, from + std::max<qreal>(room, 1));
            }
            open();
            put(&band, from, cut);
            newPage();
            from = cut;
        }
    }
    return pages;
}

// ---------------------------------------------------------------------------------------------------------------
// Finishing the file

QByteArray pdfText(const QString& s)
{
    QByteArray out("<FEFF");
    for (const QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// QPdfWriter writes page boxes in whole points and has no author entry. The box numbers are patched in place
// (same length, so the cross-reference offsets hold); the document information is replaced by an incremental
// update, the standard way to change an object of a finished PDF.
QByteArray finishPdf(QByteArray pdf, QSizeF writtenSize, const QString& title, const QString& author,
                     const QDateTime& created)
{
    auto box = [](qreal w, qreal h) -> QByteArray {
        return "/MediaBox [0 0 " + QByteArray::number(w, 'f') + ' ' + QByteArray::number(h, 'f') + ']';
    };
    const QByteArray written = box(writtenSize.width(), writtenSize.height());
    const QByteArray exact = box(kPageWidth, kPageHeight);
    if (written != exact && written.size() == exact.size())
        pdf.replace(written, exact);

    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = pdf.lastIndexOf("trailer", startxref);
    const QString tail = QString::fromLatin1(pdf.mid(trailer, pdf.size() - trailer));
    static const QRegularExpression info(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression previous(QStringLiteral("startxref\\s+(\\d+)"));
    const auto infoMatch = info.match(tail);
    const auto rootMatch = root.match(tail);
    const auto sizeMatch = size.match(tail);
    const auto previousMatch = previous.match(tail);
    if (startxref < 0 || trailer < 0 || !infoMatch.hasMatch() || !rootMatch.hasMatch() || !sizeMatch.hasMatch() ||
        !previousMatch.hasMatch()) {
        qWarning() << "billing document: unexpected PDF trailer; the author is not recorded";
        return pdf;
    }
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    const qsizetype objectAt = pdf.size();
    const QByteArray objectId = infoMatch.captured(1).toLatin1() + ' ' + infoMatch.captured(2).toLatin1();
    pdf += objectId + " obj\n<<\n/Title " + pdfText(title) + "\n/Author " + pdfText(author) + "\n/Creator " +
           pdfText(QStringLiteral("Workbloom")) + "\n/Producer " + pdfText(QStringLiteral("Qt " QT_VERSION_STR)) +
           "\n/CreationDate (D:" + created.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           "Z)\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    pdf += "xref\n" + infoMatch.captured(1).toLatin1() + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
           ' ' + infoMatch.captured(2).toLatin1().rightJustified(5, '0') + " n \n";
    pdf += "trailer\n<<\n/Size " + sizeMatch.captured(1).toLatin1() + "\n/Root " + rootMatch.captured(1).toLatin1() +
           "\n/Info " + objectId + " R\n/Prev " + previousMatch.captured(1).toLatin1() + "\n>>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

} // namespace

QCoro::Task<QByteArray> buildDocumentPdf(BillingDocument document)
{
    return buildDocumentPdf(std::move(document), kRegularFontFile, kBoldFontFile);
}

QCoro::Task<QByteArray> buildDocumentPdf(BillingDocument document, QString regularFontFile, QString boldFontFile)
{
    // Everything is checked before the first byte: a malformed document or an unreadable font gives nothing.
    if (!document.data)
        throw TypeError(document.dataFault.toStdString());
    const Document doc = std::move(*document.data);
    const DocumentFonts fonts(regularFontFile, boldFontFile);
    const QString title = titleLine(doc);
    const QString author = executorName(doc);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Workbloom"));
    const QSizeF writtenSize = writer.pageLayout().fullRectPoints().size();

    DocumentLayout layout(doc, fonts, &writer);
    const std::vector<std::unique_ptr<Band>> bands = layout.build();
    const Pages pages = flow(bands);

    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("billing document: cannot start the PDF");
    painter.setRenderHint(QPainter::Antialiasing);
    // The writer's page is whole points high, the page box is patched to A4's exact height: the content moves by
    // the difference so the top margin stays 40.
    painter.translate(0, writtenSize.height() - kPageHeight);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            co_await NextTurn{};
            writer.newPage();
        }
        for (const Slice& slice : pages[i])
            slice.band->paint(painter, slice.top, slice.from, slice.to);
    }
    painter.end();
    buffer.close();
    co_return finishPdf(std::move(bytes), writtenSize, title, author, QDateTime::currentDateTimeUtc());
}

} // namespace wb

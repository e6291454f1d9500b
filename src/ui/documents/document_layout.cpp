/*
 * Turns billing document data into a column of bands, then spreads those bands over pages. Each
 * band carries its height, the offsets where it may be cut between text lines, and a closure that
 * paints any slice [from, to) of it at a given page height. Its texts are laid out once, on the
 * paint device, when the band is built. layOutDocument builds the bands in reading order, and flow
 * places them page by page, splitting bands at their cuts and putting the table header above the
 * first table row on each page. The pages flow returns point at the bands and the header, so those
 * must outlive the pages.
 */
#include "ui/documents/document_layout.h"

#include "ui/documents/document_texts.h"
#include "ui/documents/pdf_fonts.h"

#include <QColor>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <string>
#include <utility>

namespace wb::billingpdf {
namespace {

constexpr qreal kMargin = 40;
constexpr qreal kContentWidth = kPageWidth - 2 * kMargin;
constexpr qreal kContentBottom = kPageHeight - kMargin;
constexpr qreal kCellPadding = 4;
constexpr qreal kRuleWidth = 0.5;
// This is the tolerance for comparing positions built from summed line heights, so a line ending
// at 99.999 counts as ending at 100.
constexpr qreal kEpsilon = 0.01;

const QColor kTextColor(0x00, 0x00, 0x00);
const QColor kSecondaryColor(0x61, 0x61, 0x61);
const QColor kRuleColor(0x9E, 0x9E, 0x9E);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
const QColor kSignatureColor(0x75, 0x75, 0x75);

using Item = BillingDocumentItem;
using Document = BillingDocumentData;

struct Text
{
    // Shared because the paint closures that capture these texts get copied (the empty table's
    // band copies the header's), and QTextLayout itself cannot be copied.
    std::shared_ptr<QTextLayout> layout;
    QPointF at; // top left, in the band
    QColor color;
    // The sum of the laid-out lines' heights.
    qreal height = 0;
};

Text layText(QPaintDevice* device, QString content, const QFont& font, qreal width, Qt::Alignment align,
             const QColor& color, QPointF at)
{
    // Line breaks in a requisite (an address over two lines) stay line breaks.
    content.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(content, font, device);
    QTextOption option(align);
    // Words break at their boundaries, and a word wider than the line breaks anywhere, so a long
    // word does not run past the given width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Every line gets the full width and sits right under the previous one, so y ends as the
        // text's total height.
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
        // A line is drawn only in the slice where its top falls, so a line straddling a slice edge
        // is drawn once, whole.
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
        // A cut at the band's end would split off nothing.
        if (bottom >= height - kEpsilon)
            continue;
        const bool clean = std::none_of(lines.begin(), lines.end(), [c = bottom](const auto& l) {
            return l.first < c - kEpsilon && l.second > c + kEpsilon;
        });
        if (clean)
            cuts.push_back(bottom);
    }
    std::sort(cuts.begin(), cuts.end());
    // The cuts are sorted ascending, and cuts within kEpsilon of each other are kept once; flow
    // relies on this order to find the furthest cut that fits.
    cuts.erase(std::unique(cuts.begin(), cuts.end(), [](qreal a, qreal b) { return b - a < kEpsilon; }), cuts.end());
    return cuts;
}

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

    // Bands are appended in reading order. Each gap passed is the space flow leaves above that
    // band, unless the band opens a page or continues one.
    DocumentBands build()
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
        return {std::move(m_bands), std::move(m_header)};
    }

private:
    Band& add(qreal gapBefore)
    {
        // Each band lives on the heap, so the returned reference stays valid while later bands
        // grow the vector, and so do the band pointers that flow stores in pages.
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
        // Because it is left splittable, flow fills the current page with as many whole lines as
        // fit instead of moving the paragraph on.
        band.keepTogether = false;
        band.cuts = cutsBetweenLines(texts, band.height);
        band.paint = painter(std::move(texts));
    }

    // A party block: the label, a gap of 2, the name, then one line per requisite.
    qreal party(std::vector<Text>& texts, qreal x, qreal width, const QString& label, const QString& name,
                const QStringList& lines)
    {
        // y is the block's running height and the value returned: each text is placed at the
        // current y and pushes y down by its laid-out height.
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
        // Two equal columns with kGap between them.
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
        // The taller column sets the band's height, and cuts fall only where both columns are
        // between lines.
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
            // The column width less the padding on both sides, but at least 1, so a column
            // narrower than its padding still gets a positive width.
            const qreal inner = std::max<qreal>(columns[i].width - 2 * kCellPadding, 1);
            // A missing cell reads as an empty string.
            texts.push_back(text(cells.value(static_cast<int>(i)), font, inner, kTextColor,
                                 {x + kCellPadding, kCellPadding}, columns[i].align));
            height = std::max(height, texts.back().height);
            x += columns[i].width;
            // edges holds the column boundaries from 0 to the table's width, and one vertical rule
            // is drawn at each.
            edges.push_back(x);
        }
        // The tallest cell plus the top and bottom padding.
        band.height = height + 2 * kCellPadding;
        band.cuts = cutsBetweenLines(texts, band.height);
        band.paint = [texts = std::move(texts), edges = std::move(edges), header](QPainter& p, qreal top, qreal from,
                                                                                  qreal to) {
            // The box spans only the slice being painted, so a row cut across pages gets its fill,
            // its top and bottom rules and its column rules on each page it appears on.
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
        // These are the widths of every column but the description, which takes what remains: 22 +
        // 48 + 64 + 72 = 206, or 246 when any item adds the rush column for all rows.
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
        // The header is laid out with the same columns as the rows, so its rules line up with
        // theirs.
        tableRow(*m_header, columns, headers, true);
        for (std::size_t i = 0; i < d.items.size(); ++i) {
            const Item& item = d.items[i];
            QStringList cells{QString::number(i + 1), item.title, number(d, item.hours), number(d, item.rate)};
            if (rush)
                cells << QStringLiteral("×") + item.urgency;
            cells << number(d, item.amount);
            // Only the first row carries the table's gap, so on the first page flow puts the gap
            // above the header.
            Band& band = add(i == 0 ? gapBefore : 0);
            tableRow(band, columns, cells, false);
            // Each row points to the header, and this is how flow knows to put the header above
            // the first row on any page.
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
        // The note stacks under the total line, and the band's height grows by its height.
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
            // The line to sign on sits kLineGap below its label, and the band is as tall as the
            // lower of the rules.
            const qreal ruleTop = texts.back().height + kLineGap;
            rules.emplace_back(x, ruleTop, width, kRuleWidth);
            height = std::max(height, ruleTop + kRuleWidth);
        }
        Band& band = add(gapBefore);
        // No cuts are set: if the row does not fit, it moves whole to the next page, and it is
        // split only if it alone overfills an empty page.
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

} // namespace

// The layout object lives only for this call, and the bands returned hold their own laid-out
// texts.
DocumentBands layOutDocument(const BillingDocumentData& doc, const DocumentFonts& fonts, QPaintDevice* device)
{
    return DocumentLayout(doc, fonts, device).build();
}

Pages flow(const std::vector<std::unique_ptr<Band>>& bands)
{
    // Starts with one empty page; y is the next free height on the current page, measured from the
    // page's top.
    Pages pages(1);
    qreal y = kMargin;
    bool pageEmpty = true;
    // Records which header is already on the current page, so that page gets it once, however many
    // rows follow.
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
            // A page gets the header before a band's first slice on it, and this includes a row
            // continued from the previous page.
            const bool needHeader = band.header && headerOnPage != band.header;
            const qreal headerHeight = needHeader ? band.header->height : 0;
            // No gap is left at the top of a page or before a band's continuation.
            const qreal gap = pageEmpty || from > 0 ? 0 : band.gapBefore;
            // What this page still holds for the band once its gap and any header are placed.
            const qreal room = kContentBottom - y - gap - headerHeight;
            const qreal rest = band.height - from;
            // What a fresh page offers the band under its header; a keepTogether band taller than
            // this is split rather than moved.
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
            // A band that fits a fresh page whole moves there instead of starting here, unless
            // this page is still empty.
            if (!pageEmpty && band.keepTogether && rest <= pageRoom + kEpsilon) {
                newPage();
                continue;
            }
            qreal cut = -1;
            // The cuts are ascending, so the last one past from that fits is the furthest this
            // page can hold. With room 92, a band 150 high with cuts at 40, 85 and 130 takes the
            // slice 0–85 here and the remaining 65 on the next page.
            for (qreal c : band.cuts) {
                if (c > from + kEpsilon && c - from <= room + kEpsilon)
                    cut = c;
            }
            // When no cut fits, a page that already holds something sends the band to the next
            // page; an empty page takes at least 1 unit, so each pass moves forward.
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
            // A slice ending at a cut always closes the page, since the rest of the band did not
            // fit on it.
            newPage();
            from = cut;
        }
    }
    return pages;
}

} // namespace wb::billingpdf

/*
 * Lays out the reports page's report: two total cards over one section per client, each with its
 * project pills and a list of its tasks. TaskList paints its rows itself instead of holding a
 * widget per row; relayout computes the row tops, and a row's details (entry lines and a paid
 * button) are made only when it is first opened. ReportBlock keeps the answer through a shared
 * pointer and builds the client sections a few per event-loop turn, emitting completed after the
 * last. Paid buttons reach the block's askPaid, which only emits paidChangeAsked with task ids,
 * the new state and a confirmation text. Sections, lists and pills point into the answer's data.
 */
#include "ui/reports/report_block.h"

#include "l10n/l10n_context.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/format.h"
#include "ui/reports/report_text.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/clock_text.h"
#include "ui/controls/wrap_layout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wb::reports {

namespace {

QString duration(double seconds)
{
    return L10nContext::instance().l10n().duration(seconds);
}

// Row geometry: the title starts 12 + 16 + 8 = 36 pixels from the left, past the chevron.
constexpr int kRowPadX = 12;
constexpr int kRowPadY = 10;
constexpr int kChevron = 16;
constexpr int kTextLeft = kRowPadX + kChevron + 8;
constexpr int kLineGap = 3;
constexpr int kPillPadX = 8;
constexpr int kPillPadY = 2;

// Fonts are made once: thousands of rows measure and paint with them.
const QFont& titleFont()
{
    // Each font is made at its first call and reused after.
    static const QFont f = wbFont(14, QFont::DemiBold);
    return f;
}
const QFont& subtitleFont()
{
    static const QFont f = wbFont(13);
    return f;
}
const QFont& pillFont()
{
    static const QFont f = wbFont(12, QFont::Bold);
    return f;
}
const QFont& entryFont()
{
    static const QFont f = wbFont(12.5);
    return f;
}

// The widest digit's advance: every digit gets this width, so figures line up from one line to the
// next.
qreal digitCell(const QFontMetricsF& fm)
{
    qreal w = 0;
    for (char d = '0'; d <= '9'; ++d)
        w = std::max(w, fm.horizontalAdvance(QLatin1Char(d)));
    return w;
}

// The chevron of a row: pointing right when closed, down when open.
void paintChevron(QPainter& p, QPointF centre, bool open, const QColor& color)
{
    QPainterPath path;
    if (open) {
        // Open: a V 8 pixels wide and 4 high around the centre; closed: the same turned to point
        // right.
        path.moveTo(centre + QPointF(-4, -2));
        path.lineTo(centre + QPointF(0, 2));
        path.lineTo(centre + QPointF(4, -2));
    } else {
        path.moveTo(centre + QPointF(-2, -4));
        path.lineTo(centre + QPointF(2, 0));
        path.lineTo(centre + QPointF(-2, 4));
    }
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QString projectLabel(const ReportProject& project)
{
    // Code "WB" and name "Site" give "WB · Site"; without a code the name stands alone.
    return project.code.isEmpty() ? project.name : project.code + QStringLiteral(" · ") + project.name;
}

QPushButton* outlinedButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

// A rounded surface card with a hairline border.
void paintCard(QWidget* w, qreal radius)
{
    QPainter p(w);
    paintHairlineCard(p, w->rect(), radius);
}

// One of the two total cards: a muted title over a large tabular figure.
class TotalCard : public QFrame
{
public:
    // The title and figure made by the caller are reparented into this card.
    TotalCard(QLabel* title, ClockText* figure, QWidget* parent) : QFrame(parent)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(18, 14, 18, 16);
        col->setSpacing(6);
        title->setParent(this);
        figure->setParent(this);
        col->addWidget(title);
        col->addWidget(figure);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintCard(this, 14); }
};

} // namespace

// Matches what drawTabular advances: with a digit cell of 8 and a colon of 4, "12:30" is 4 × 8 + 4
// = 36 wide.
qreal tabularWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    const qreal cell = digitCell(fm);
    qreal w = 0;
    for (QChar c : text)
        w += c.isDigit() ? cell : fm.horizontalAdvance(c);
    return w;
}

void drawTabular(QPainter& painter, QPointF baselineStart, const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    const qreal cell = digitCell(fm);
    painter.setFont(font);
    qreal x = baselineStart.x();
    // Runs without digits are drawn whole, so their letters keep the font's spacing.
    QString run;
    // Draws the pending run of non-digits in one piece and moves x past it.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        painter.drawText(QPointF(x, baselineStart.y()), run);
        x += fm.horizontalAdvance(run);
        run.clear();
    };
    for (QChar c : text) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        flush();
        const qreal w = fm.horizontalAdvance(c);
        // A digit narrower than the cell is centred in it: a 6-wide "1" in an 8-wide cell is drawn
        // 1 pixel in.
        painter.drawText(QPointF(x + (cell - w) / 2, baselineStart.y()), QString(c));
        x += cell;
    }
    flush();
}

// ----- EntryLines -------------------------------------------------------------------------------------------

EntryLines::EntryLines(const std::vector<ReportEntry>* entries, QWidget* parent) : QWidget(parent), m_entries(entries)
{
    setObjectName(QStringLiteral("reportsEntries"));
    // Its height is fixed at the sizeHint, one line per entry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    retranslate();
}

void EntryLines::retranslate()
{
    // The lines are rebuilt in the current language, and the geometry is asked for again.
    m_lines.clear();
    if (m_entries) {
        for (const ReportEntry& entry : *m_entries)
            m_lines.append({fmtEntryTime(entry.start) + QStringLiteral(" → ") + fmtEntryTime(entry.end),
                            duration(entry.seconds.value_or(0))});
    }
    updateGeometry();
    update();
}

QSize EntryLines::sizeHint() const
{
    const QFontMetricsF fm(entryFont());
    // Each line is the font height rounded up plus 6: height 15.2 gives 22, so three entries are
    // 66 pixels high.
    const int line = static_cast<int>(std::ceil(fm.height())) + 6;
    return {200, line * static_cast<int>(m_lines.size())};
}

QSize EntryLines::minimumSizeHint() const
{
    // It may shrink to any width but never below its lines' height.
    return {0, sizeHint().height()};
}

void EntryLines::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont& font = entryFont();
    const QFontMetricsF fm(font);
    const int line = static_cast<int>(std::ceil(fm.height())) + 6;
    const QRect dirty = event->rect();
    for (int i = 0; i < m_lines.size(); ++i) {
        const int top = i * line;
        // Lines wholly outside the part to be painted are skipped.
        if (top > dirty.bottom() || top + line < dirty.top())
            continue;
        const qreal baseline = top + 3 + fm.ascent();
        p.setPen(wb().text);
        drawTabular(p, QPointF(0, baseline), font, m_lines[i].span);
        p.setPen(wb().textMuted);
        const qreal w = tabularWidth(font, m_lines[i].duration);
        // The duration ends at the widget's right edge.
        drawTabular(p, QPointF(width() - w, baseline), font, m_lines[i].duration);
    }
}

// ----- TaskList ---------------------------------------------------------------------------------------------

TaskList::TaskList(QList<const ReportTask*> tasks, ReportBlock* block, QWidget* parent)
    : QWidget(parent), m_block(block)
{
    setObjectName(QStringLiteral("reportsTasks"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tab gives it keyboard focus; a click moves only the focused row.
    setFocusPolicy(Qt::TabFocus);
    // Moves are reported without a button held, so hovering highlights rows.
    setMouseTracking(true);
    const QFontMetricsF title(titleFont());
    const QFontMetricsF sub(subtitleFont());
    // The header height: with a title height of 19.6 and a subtitle height of 16.4, 10 + 20 + 3 +
    // 17 + 10 = 60 pixels.
    m_header = kRowPadY + static_cast<int>(std::ceil(title.height())) + kLineGap +
               static_cast<int>(std::ceil(sub.height())) + kRowPadY;
    m_rows.reserve(static_cast<size_t>(tasks.size()));
    for (const ReportTask* task : tasks) {
        Row row;
        row.task = task;
        row.paid = task->paid;
        row.id = task->id;
        m_rows.push_back(std::move(row));
    }
    retranslate();
}

void TaskList::retranslate()
{
    for (Row& row : m_rows) {
        // Only the subtitle cache is dropped; a cached title is kept.
        row.subtitle.reset();
        if (row.entries)
            row.entries->retranslate();
        refreshAction(row);
    }
    relayout();
    update();
}

QString TaskList::title(int index) const
{
    const Row& row = m_rows[index];
    // Computed at first paint or tooltip and cached in the row from this const method.
    if (!row.title)
        row.title = taskTitle(*row.task);
    return *row.title;
}

QString TaskList::subtitle(int index) const
{
    const Row& row = m_rows[index];
    if (!row.subtitle)
        row.subtitle = duration(row.task->totalSeconds.value_or(0)) + QStringLiteral(" · ") +
                       money(row.task->earnings.value_or(0));
    return *row.subtitle;
}

QSize TaskList::sizeHint() const
{
    return {320, m_height};
}

QSize TaskList::minimumSizeHint() const
{
    return {120, m_height};
}

QRect TaskList::headerRect(int row) const
{
    return {0, m_rows[row].top, width(), m_header};
}

int TaskList::rowAt(QPoint pos) const
{
    // Points left or right of the list belong to no row.
    if (pos.x() < 0 || pos.x() >= width())
        return -1;
    // The rows stand in order of their tops: the last one starting at or above the point.
    const auto it =
        std::upper_bound(m_rows.begin(), m_rows.end(), pos.y(), [](int y, const Row& row) { return y < row.top; });
    // Needs the tops in rising order, which relayout keeps. Tops 0, 60 and 180 with headers 60
    // high: y = 100 gives row 1; y = 150 finds row 1 too, but it lies below that header in the
    // details, so -1.
    if (it == m_rows.begin())
        return -1;
    const int index = static_cast<int>(it - m_rows.begin()) - 1;
    return pos.y() < m_rows[index].top + m_header ? index : -1;
}

void TaskList::setExpanded(int index, bool expanded)
{
    Row& row = m_rows[index];
    if (row.expanded == expanded)
        return;
    row.expanded = expanded;
    // Details are made on first opening only and kept, hidden, when closed.
    if (expanded && !row.details)
        buildDetails(index);
    if (row.details)
        row.details->setVisible(expanded);
    // Later rows move by the details' height.
    relayout();
    update();
}

void TaskList::buildDetails(int index)
{
    Row& row = m_rows[index];
    // A child of the list itself, placed by relayout under its header.
    row.details = new QWidget(this);
    row.details->setObjectName(QStringLiteral("reportsTaskDetails"));
    auto* col = new QVBoxLayout(row.details);
    col->setContentsMargins(kTextLeft, 0, kRowPadX, 12);
    col->setSpacing(8);
    // The entry lines point into the task's own entries vector.
    row.entries = new EntryLines(&row.task->entries, row.details);
    col->addWidget(row.entries);
    row.action = new QPushButton(row.details);
    // The paid state is read once; the button's name and kind follow it for the row's life.
    row.action->setObjectName(row.paid ? QStringLiteral("reportsUnmark") : QStringLiteral("reportsMark"));
    row.action->setAutoDefault(false);
    row.action->setCursor(Qt::PointingHandCursor);
    row.action->setIconSize(QSize(16, 16));
    row.action->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (row.paid)
        row.action->setProperty("kind", QStringLiteral("text"));
    col->addWidget(row.action, 0, Qt::AlignLeft);
    // The rows never move in the list, so the index names the task for the list's whole life.
    connect(row.action, &QPushButton::clicked, this, [this, index] {
        // A task without an id still asks, with an empty id list.
        const Row& r = m_rows[index];
        const QString title = r.task->title;
        QList<qint64> ids;
        if (r.id)
            ids.append(*r.id);
        const QString confirmation =
            r.paid ? t(QStringLiteral("reports.unmarkConfirm"), {{QStringLiteral("title"), title}})
                   : t(QStringLiteral("reports.markConfirm"), {{QStringLiteral("title"), title}});
        m_block->askPaid(ids, !r.paid, confirmation);
    });
    refreshAction(row);
    // A button made while the block is busy starts disabled.
    setControlEnabled(row.action, !m_block->isBusy());
}

void TaskList::refreshAction(Row& row)
{
    if (!row.action)
        return;
    // Paid rows get the unmark text with no icon; unpaid ones the mark text and a check icon in
    // the text colour.
    if (row.paid) {
        row.action->setText(t(QStringLiteral("reports.unmark")));
    } else {
        row.action->setText(t(QStringLiteral("reports.mark")));
        row.action->setIcon(tintedIcon(u"check", wb().text));
    }
}

void TaskList::setBusy(bool busy)
{
    // Only buttons of rows already opened exist to change.
    for (Row& row : m_rows)
        if (row.action)
            setControlEnabled(row.action, !busy);
}

void TaskList::relayout()
{
    // Tops add up: headers of 60 and one open row with 120 of details give tops 0, 60 and 240 for
    // the next rows.
    int y = 0;
    for (Row& row : m_rows) {
        row.top = y;
        y += m_header;
        if (row.expanded && row.details) {
            const int h = row.details->sizeHint().height();
            row.details->setGeometry(0, y, width(), h);
            y += h;
        }
    }
    // The layout above is asked again only when the height really changed.
    if (y != m_height) {
        m_height = y;
        updateGeometry();
    }
}

void TaskList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The details are set to the new width and the heights that follow from it.
    relayout();
}

void TaskList::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    // Only the rows in the part to be painted are drawn: a long list is mostly out of sight.
    const auto first =
        std::upper_bound(m_rows.begin(), m_rows.end(), dirty.top(), [](int y, const Row& row) { return y < row.top; });
    // Starts at the row before the first one below the painted part's top, since that row may
    // reach into it.
    for (auto it = first == m_rows.begin() ? first : first - 1; it != m_rows.end() && it->top <= dirty.bottom(); ++it)
        paintRow(p, static_cast<int>(it - m_rows.begin()));
}

void TaskList::paintRow(QPainter& p, int index)
{
    const WbColors& c = wb();
    const Row& row = m_rows[index];
    const QRectF header(0, row.top, width(), m_header);
    // Hovered or pressed headers are shaded.
    if (index == m_hover || index == m_pressed)
        p.fillRect(header, c.hover);
    p.setPen(QPen(c.border, 1));
    // Drawn half a pixel down, so the 1-pixel line lands on one pixel row.
    p.drawLine(QPointF(0, row.top + 0.5), QPointF(width(), row.top + 0.5));
    if (hasFocus() && index == m_focus && showsFocusRing(this)) {
        p.setPen(QPen(c.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(header.adjusted(1, 1, -1, -1), 6, 6);
    }
    paintChevron(p, QPointF(kRowPadX + kChevron / 2.0, header.center().y()), row.expanded, c.textMuted);

    const QFontMetricsF titleFm(titleFont());
    const QFontMetricsF pillFm(pillFont());
    const qreal right = width() - kRowPadX;
    qreal pillWidth = 0;
    QString paidText;
    if (row.paid) {
        paidText = t(QStringLiteral("task.paid"));
        pillWidth = pillFm.horizontalAdvance(paidText) + 2 * kPillPadX;
    }
    // Width 400 gives right 388 and 352 of room from x = 36; a 50-wide paid pill and its 8-pixel
    // gap leave 294. Never below 0.
    const qreal room = std::max<qreal>(0, right - kTextLeft - (row.paid ? pillWidth + 8 : 0));
    const QString shown = titleFm.elidedText(title(index), Qt::ElideRight, room);
    const qreal titleTop = row.top + kRowPadY;
    p.setFont(titleFont());
    p.setPen(c.text);
    p.drawText(QPointF(kTextLeft, titleTop + titleFm.ascent()), shown);
    if (row.paid) {
        // The pill follows the elided title, 8 pixels after it.
        const qreal x = kTextLeft + titleFm.horizontalAdvance(shown) + 8;
        const qreal h = pillFm.height() + 2 * kPillPadY;
        // The pill is centred on the title line.
        const QRectF pill(x, titleTop + (titleFm.height() - h) / 2, pillWidth, h);
        p.setPen(Qt::NoPen);
        p.setBrush(c.successBg);
        p.drawRoundedRect(pill, h / 2, h / 2);
        p.setFont(pillFont());
        p.setPen(c.success);
        p.drawText(pill, Qt::AlignCenter, paidText);
    }
    const QFontMetricsF subFm(subtitleFont());
    p.setPen(c.textMuted);
    // The subtitle's baseline sits one rounded title height and a 3-pixel gap under the title's
    // top.
    drawTabular(p, QPointF(kTextLeft, titleTop + std::ceil(titleFm.height()) + kLineGap + subFm.ascent()),
                subtitleFont(), subtitle(index));
}

bool TaskList::event(QEvent* event)
{
    // The tooltip shows the full title, since the painted one may be elided; it belongs to the
    // header's rect, and outside a header any tooltip is hidden. The event is always consumed.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = rowAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), title(index), this, headerRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void TaskList::mousePressEvent(QMouseEvent* event)
{
    // Only left presses on a header are taken; others go to QWidget.
    const int index = event->button() == Qt::LeftButton ? rowAt(event->pos()) : -1;
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = index;
    m_focus = index;
    update(headerRect(index));
    event->accept();
}

void TaskList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_pressed;
    m_pressed = -1;
    // The row toggles only when released on the same header it was pressed on.
    if (rowAt(event->pos()) == pressed)
        setExpanded(pressed, !m_rows[pressed].expanded);
    update();
    event->accept();
}

void TaskList::mouseMoveEvent(QMouseEvent* event)
{
    const int index = rowAt(event->pos());
    if (index != m_hover) {
        // The old hover index is checked against count before its rect is asked for.
        if (m_hover >= 0 && m_hover < count())
            update(headerRect(m_hover));
        m_hover = index;
        if (index >= 0)
            update(headerRect(index));
        setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void TaskList::leaveEvent(QEvent* event)
{
    // The old hover header is repainted without its shade.
    if (m_hover >= 0 && m_hover < count())
        update(headerRect(m_hover));
    m_hover = -1;
    QWidget::leaveEvent(event);
}

void TaskList::keyPressEvent(QKeyEvent* event)
{
    // An empty list leaves every key to QWidget.
    if (m_rows.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int before = m_focus;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        setExpanded(m_focus, !m_rows[m_focus].expanded);
        break;
    case Qt::Key_Down:
        // Focus stays in 0..count() - 1: Down on the last row keeps it there.
        m_focus = std::min(m_focus + 1, count() - 1);
        break;
    case Qt::Key_Up:
        m_focus = std::max(m_focus - 1, 0);
        break;
    default:
        // Other keys, Tab among them, go on to QWidget.
        QWidget::keyPressEvent(event);
        return;
    }
    // The old and new focused headers are repainted to move the focus border.
    update(headerRect(before));
    update(headerRect(m_focus));
    event->accept();
}

// ----- ProjectPill ------------------------------------------------------------------------------------------

ProjectPill::ProjectPill(const ReportProject& project, QWidget* parent) : QWidget(parent), m_project(project)
{
    setObjectName(QStringLiteral("reportsProjectPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A project without a colour is shown in the neutral project colour.
    m_color = hexColor(project.color.isEmpty() ? QStringLiteral("#64748b") : project.color);
    retranslate();
}

QString ProjectPill::text() const
{
    return m_text;
}

void ProjectPill::retranslate()
{
    m_text = projectLabel(m_project) + QStringLiteral(": ") + duration(m_project.totalSeconds.value_or(0)) +
             QStringLiteral(" · ") + money(m_project.totalEarnings.value_or(0));
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QSize ProjectPill::sizeHint() const
{
    const QFontMetricsF fm(subtitleFont());
    // Text width plus the 4-pixel stripe, 10 pixels before the text and 12 after; height is the
    // font height plus 6 above and below.
    return {static_cast<int>(std::ceil(tabularWidth(subtitleFont(), m_text))) + 4 + 10 + 12,
            static_cast<int>(std::ceil(fm.height())) + 12};
}

void ProjectPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath box;
    box.addRoundedRect(r, 8, 8);
    p.setClipPath(box);
    p.fillRect(r, wb().hover);
    // The 4-pixel colour stripe is clipped to the rounded box.
    p.fillRect(QRectF(0, 0, 4, r.height()), m_color);
    p.setClipping(false);
    const QFontMetricsF fm(subtitleFont());
    p.setPen(wb().text);
    // The text is centred vertically, 14 pixels in from the left.
    drawTabular(p, QPointF(4 + 10, (r.height() - fm.height()) / 2 + fm.ascent()), subtitleFont(), m_text);
}

// ----- EmployerSection --------------------------------------------------------------------------------------

EmployerSection::EmployerSection(const ClientReport& report, ReportBlock* block, QWidget* parent)
    : QFrame(parent), m_report(report), m_block(block)
{
    setObjectName(QStringLiteral("reportsClientCard"));
    m_name = report.employer.name;
    m_color = hexColor(report.employer.color);

    auto* col = new QVBoxLayout(this);
    // The left margin of 4 + 16 keeps the content clear of the 4-pixel colour stripe.
    col->setContentsMargins(4 + 16, 14, 16, 12);
    col->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_nameLabel = new QLabel(m_name, this);
    m_nameLabel->setObjectName(QStringLiteral("reportsClientName"));
    m_nameLabel->setFont(wbFont(16, QFont::DemiBold));
    m_nameLabel->setWordWrap(true);
    header->addWidget(m_nameLabel, 1);
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("reportsClientTotals"));
    m_totals->setFont(wbFont(14, QFont::DemiBold));
    header->addWidget(m_totals, 0, Qt::AlignRight | Qt::AlignVCenter);
    col->addLayout(header);

    QList<const ReportTask*> shownTasks;
    shownTasks.reserve(static_cast<qsizetype>(report.tasks.size()));
    bool anyUnpaid = false;
    // Every task is listed; unpaid ones with an id are gathered for the mark-all button, so three
    // unpaid tasks of which one has no id show the button and ask for two ids.
    for (const ReportTask& task : report.tasks) {
        shownTasks.append(&task);
        if (!task.paid) {
            anyUnpaid = true;
            if (task.id)
                m_unpaid.append(*task.id);
        }
    }
    if (anyUnpaid) {
        m_markAll = outlinedButton(QStringLiteral("reportsMarkAll"), this);
        col->addWidget(m_markAll, 0, Qt::AlignLeft);
        // The confirmation names the client and the number of ids asked for.
        connect(m_markAll, &QPushButton::clicked, this, [this] {
            m_block->askPaid(m_unpaid, true,
                             t(QStringLiteral("reports.markAllConfirm"),
                               {{QStringLiteral("name"), m_name}, {QStringLiteral("n"), m_unpaid.size()}}));
        });
    }

    // Pills are made only when the report lists projects.
    if (report.listsProjects) {
        auto* pills = new QWidget(this);
        pills->setObjectName(QStringLiteral("reportsProjectPills"));
        auto* wrap = new WrapLayout(8, 8, Qt::AlignLeft, pills);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const ReportProject& project : report.projects) {
            auto* pill = new ProjectPill(project, pills);
            wrap->addWidget(pill);
            m_pills.append(pill);
        }
        col->addWidget(pills);
    }

    // A client without tasks shows a text instead of a list.
    if (shownTasks.isEmpty()) {
        m_empty = new QLabel(this);
        m_empty->setObjectName(QStringLiteral("reportsNoWork"));
        m_empty->setWordWrap(true);
        m_empty->setFont(wbFont(14));
        col->addWidget(m_empty);
    } else {
        m_list = new TaskList(shownTasks, block, this);
        col->addWidget(m_list);
    }
    refresh();
}

void EmployerSection::retranslate()
{
    refresh();
    for (ProjectPill* pill : m_pills)
        pill->retranslate();
    if (m_list)
        m_list->retranslate();
}

void EmployerSection::refresh()
{
    const WbColors& c = wb();
    m_nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_totals->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_totals->setText(duration(m_report.totalSeconds.value_or(0)) + QStringLiteral(" · ") +
                      money(m_report.totalEarnings.value_or(0)));
    if (m_markAll) {
        m_markAll->setText(t(QStringLiteral("reports.markAll")));
        m_markAll->setIcon(tintedIcon(u"check", c.text));
    }
    if (m_empty) {
        // The text depends on the block's showPaid.
        m_empty->setText(m_block->showPaid() ? t(QStringLiteral("reports.noWork"))
                                             : t(QStringLiteral("reports.noUnpaidWork")));
        m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    }
    update();
}

void EmployerSection::setBusy(bool busy)
{
    if (m_markAll)
        setControlEnabled(m_markAll, !busy);
    if (m_list)
        m_list->setBusy(busy);
}

void EmployerSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The card is clipped to its shape, so the 4-pixel stripe follows its rounded corners.
    const QPainterPath card = hairlineCardShape(rect(), 14);
    paintHairlineCard(p, card);
    p.setClipPath(card);
    p.fillRect(QRectF(0, 0, 4, height()), m_color);
}

// ----- ReportBlock ------------------------------------------------------------------------------------------

ReportBlock::ReportBlock(std::shared_ptr<const Report> answer, bool showPaid, QWidget* parent)
    : QWidget(parent), m_answer(std::move(answer)), m_showPaid(showPaid)
{
    setObjectName(QStringLiteral("reportsBlock"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(12);
    m_timeTitle = new QLabel;
    m_timeTitle->setObjectName(QStringLiteral("reportsTotalTimeTitle"));
    m_timeTitle->setFont(wbFont(13));
    m_moneyTitle = new QLabel;
    m_moneyTitle->setObjectName(QStringLiteral("reportsTotalMoneyTitle"));
    m_moneyTitle->setFont(wbFont(13));
    m_totalTime = new ClockText(wbFont(26, QFont::Bold), wb().text);
    m_totalTime->setObjectName(QStringLiteral("reportsTotalTime"));
    m_totalMoney = new ClockText(wbFont(26, QFont::Bold), wb().success);
    m_totalMoney->setObjectName(QStringLiteral("reportsTotalMoney"));
    auto* timeCard = new TotalCard(m_timeTitle, m_totalTime, this);
    auto* moneyCard = new TotalCard(m_moneyTitle, m_totalMoney, this);
    // Both total cards live in the block's first row, taking equal shares.
    m_cards = {timeCard, moneyCard};
    totals->addWidget(timeCard, 1);
    totals->addWidget(moneyCard, 1);
    col->addLayout(totals);

    m_column = col;
    m_pending.reserve(m_answer->clients.size());
    // Pushed in reverse, so taking from the back builds the sections in the answer's order.
    for (auto it = m_answer->clients.rbegin(); it != m_answer->clients.rend(); ++it)
        m_pending.push_back(&*it);
    // One connection for the whole report rather than one per row: a report may hold thousands of rows.
    followThemeAndLanguage(this, [this] {
        refresh();
        for (EmployerSection* section : m_sections)
            section->retranslate();
    });
    refresh();
    buildSome();
}

void ReportBlock::buildSome()
{
    // A few cards per turn, fewer if they take longer than about a frame; at least one, so the report always
    // gets done.
    constexpr int kCardsPerTurn = 4;
    // About 8 ms, near one frame.
    constexpr qint64 kSliceNs = 8'000'000;
    QElapsedTimer slice;
    slice.start();
    // Time is checked only after a card is made, so each turn makes at least one.
    for (int made = 0; !m_pending.empty() && made < kCardsPerTurn; ++made) {
        const ClientReport& report = *m_pending.back();
        m_pending.pop_back();
        auto* section = new EmployerSection(report, this, this);
        // Sections made while a send runs start busy like those already shown.
        if (m_busy)
            section->setBusy(true);
        // Styled now, while it is made, rather than all cards at once when the report is shown.
        section->ensurePolished();
        m_column->addWidget(section);
        m_sections.append(section);
        if (slice.nsecsElapsed() >= kSliceNs)
            break;
    }
    // completed comes once the last section is made.
    if (m_pending.empty())
        Q_EMIT completed();
    else
        // Posted, so whatever is waiting (input, painting, timers) is handled before the next slice.
        QMetaObject::invokeMethod(
            this, [this] { buildSome(); }, Qt::QueuedConnection);
}

void ReportBlock::refresh()
{
    const WbColors& c = wb();
    const Report& a = *m_answer;
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    m_timeTitle->setStyleSheet(muted);
    m_moneyTitle->setStyleSheet(muted);
    m_timeTitle->setText(t(QStringLiteral("reports.totalTime")));
    // The money title depends on whether paid work is shown.
    m_moneyTitle->setText(m_showPaid ? t(QStringLiteral("reports.totalWithPaid"))
                                     : t(QStringLiteral("reports.totalDue")));
    m_totalTime->setColor(c.text);
    m_totalTime->setText(duration(a.totalSeconds.value_or(0)));
    m_totalMoney->setColor(c.success);
    m_totalMoney->setText(money(a.totalEarnings.value_or(0)));
}

void ReportBlock::setShowPaid(bool showPaid)
{
    // Setting the same value again does nothing.
    if (showPaid == m_showPaid)
        return;
    m_showPaid = showPaid;
    refresh();
    for (EmployerSection* section : m_sections)
        section->retranslate();
}

void ReportBlock::setBusy(bool busy)
{
    m_busy = busy;
    // Kept so sections built in later turns start in the same state.
    for (EmployerSection* section : m_sections)
        section->setBusy(busy);
}

void ReportBlock::askPaid(QList<qint64> ids, bool paid, QString confirmation)
{
    // The block changes nothing itself: the receiver shows the confirmation and marks the ids.
    Q_EMIT paidChangeAsked(std::move(ids), paid, std::move(confirmation));
}

} // namespace wb::reports

#include "ui/reports/report_block.h"

#include "l10n/l10n_context.h"
#include "ui/reports/report_text.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/widgets/clock_text.h"
#include "ui/widgets/wrap_layout.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace wb::reports {

namespace {

QString t(const QString& key, const L10nParams& params = {})
{
    return L10nContext::instance().t(key, params);
}

QString duration(double seconds)
{
    return L10nContext::instance().l10n().duration(seconds);
}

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

QString projectLabel(const Json& project)
{
    const QString code = text(project, "code");
    const QString name = text(project, "name");
    return code.isEmpty() ? name : code + QStringLiteral(" · ") + name;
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
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(wb().border, 1));
    p.setBrush(wb().surface);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// One of the two total cards: a muted title over a large tabular figure.
class TotalCard : public QFrame
{
public:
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
        painter.drawText(QPointF(x + (cell - w) / 2, baselineStart.y()), QString(c));
        x += cell;
    }
    flush();
}

// ----- EntryLines -------------------------------------------------------------------------------------------

EntryLines::EntryLines(const Json* entries, QWidget* parent) : QWidget(parent), m_entries(entries)
{
    setObjectName(QStringLiteral("reportsEntries"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    retranslate();
}

void EntryLines::retranslate()
{
    m_lines.clear();
    if (m_entries) {
        for (const Json& entry : *m_entries) {
            if (!entry.is_object())
                continue;
            m_lines.append(
                {fmtEntryTime(text(entry, "start")) + QStringLiteral(" → ") + fmtEntryTime(text(entry, "end")),
                 duration(number(entry, "seconds"))});
        }
    }
    updateGeometry();
    update();
}

QSize EntryLines::sizeHint() const
{
    const QFontMetricsF fm(entryFont());
    const int line = static_cast<int>(std::ceil(fm.height())) + 6;
    return {200, line * static_cast<int>(m_lines.size())};
}

QSize EntryLines::minimumSizeHint() const
{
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
        if (top > dirty.bottom() || top + line < dirty.top())
            continue;
        const qreal baseline = top + 3 + fm.ascent();
        p.setPen(wb().text);
        drawTabular(p, QPointF(0, baseline), font, m_lines[i].span);
        p.setPen(wb().textMuted);
        const qreal w = tabularWidth(font, m_lines[i].duration);
        drawTabular(p, QPointF(width() - w, baseline), font, m_lines[i].duration);
    }
}

// ----- TaskRow ----------------------------------------------------------------------------------------------

TaskRow::TaskRow(const Json& task, ReportBlock* block, QWidget* parent)
    : QWidget(parent), m_task(task), m_block(block), m_paid(has(task, "paid_at")), m_id(integer(task, "id"))
{
    setObjectName(QStringLiteral("reportsTaskRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_title = taskDisplayTitle(task);
    setToolTip(m_title);
    retranslate();
}

void TaskRow::retranslate()
{
    m_subtitle = duration(number(m_task, "total_seconds")) + QStringLiteral(" · ") + money(number(m_task, "earnings"));
    setAccessibleName(m_title);
    if (m_entries)
        m_entries->retranslate();
    refreshAction();
    update();
}

int TaskRow::headerHeight() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF sub(subtitleFont());
    return kRowPadY + static_cast<int>(std::ceil(title.height())) + kLineGap +
           static_cast<int>(std::ceil(sub.height())) + kRowPadY;
}

QSize TaskRow::sizeHint() const
{
    int h = headerHeight();
    if (m_expanded && m_details)
        h += m_details->sizeHint().height();
    return {320, h};
}

QSize TaskRow::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

void TaskRow::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    if (expanded && !m_details)
        buildDetails();
    if (m_details) {
        placeDetails();
        m_details->setVisible(expanded);
    }
    updateGeometry();
    update();
}

void TaskRow::buildDetails()
{
    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("reportsTaskDetails"));
    m_details->setCursor(Qt::ArrowCursor);
    auto* col = new QVBoxLayout(m_details);
    col->setContentsMargins(kTextLeft, 0, kRowPadX, 12);
    col->setSpacing(8);
    m_entries = new EntryLines(list(m_task, "entries"), m_details);
    col->addWidget(m_entries);
    m_action = new QPushButton(m_details);
    m_action->setObjectName(m_paid ? QStringLiteral("reportsUnmark") : QStringLiteral("reportsMark"));
    m_action->setAutoDefault(false);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setIconSize(QSize(16, 16));
    m_action->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (m_paid)
        m_action->setProperty("kind", QStringLiteral("text"));
    col->addWidget(m_action, 0, Qt::AlignLeft);
    connect(m_action, &QPushButton::clicked, this, [this] {
        const QString title = text(m_task, "title");
        QList<qint64> ids;
        if (m_id)
            ids.append(*m_id);
        const QString confirmation =
            m_paid ? t(QStringLiteral("reports.unmarkConfirm"), {{QStringLiteral("title"), title}})
                   : t(QStringLiteral("reports.markConfirm"), {{QStringLiteral("title"), title}});
        m_block->askPaid(ids, !m_paid, confirmation);
    });
    refreshAction();
    setBusy(m_block->isBusy());
}

void TaskRow::refreshAction()
{
    if (!m_action)
        return;
    if (m_paid) {
        m_action->setText(t(QStringLiteral("reports.unmark")));
    } else {
        m_action->setText(t(QStringLiteral("reports.mark")));
        m_action->setIcon(tintedIcon(u"check", wb().text));
    }
}

void TaskRow::setBusy(bool busy)
{
    if (m_action)
        m_action->setEnabled(!busy);
}

void TaskRow::placeDetails()
{
    if (!m_details)
        return;
    const int top = headerHeight();
    m_details->setGeometry(0, top, width(), m_details->sizeHint().height());
}

void TaskRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDetails();
}

void TaskRow::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int header = headerHeight();
    if (m_hovered || m_pressed)
        p.fillRect(QRect(0, 0, width(), header), c.hover);
    p.setPen(QPen(c.border, 1));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    if (hasFocus()) {
        p.setPen(QPen(c.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1, 1, width() - 2, header - 2), 6, 6);
    }
    paintChevron(p, QPointF(kRowPadX + kChevron / 2.0, header / 2.0), m_expanded, c.textMuted);

    const QFontMetricsF titleFm(titleFont());
    const QFontMetricsF pillFm(pillFont());
    const qreal right = width() - kRowPadX;
    qreal pillWidth = 0;
    QString paidText;
    if (m_paid) {
        paidText = t(QStringLiteral("task.paid"));
        pillWidth = pillFm.horizontalAdvance(paidText) + 2 * kPillPadX;
    }
    const qreal room = std::max<qreal>(0, right - kTextLeft - (m_paid ? pillWidth + 8 : 0));
    const QString shown = titleFm.elidedText(m_title, Qt::ElideRight, room);
    const qreal titleTop = kRowPadY;
    p.setFont(titleFont());
    p.setPen(c.text);
    p.drawText(QPointF(kTextLeft, titleTop + titleFm.ascent()), shown);
    if (m_paid) {
        const qreal x = kTextLeft + titleFm.horizontalAdvance(shown) + 8;
        const qreal h = pillFm.height() + 2 * kPillPadY;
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
    drawTabular(p, QPointF(kTextLeft, titleTop + std::ceil(titleFm.height()) + kLineGap + subFm.ascent()),
                subtitleFont(), m_subtitle);
}

void TaskRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < headerHeight()) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TaskRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (event->position().y() >= 0 && event->position().y() < headerHeight() && rect().contains(event->pos()))
            setExpanded(!m_expanded);
        update();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TaskRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        setExpanded(!m_expanded);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TaskRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// ----- ProjectPill ------------------------------------------------------------------------------------------

ProjectPill::ProjectPill(const Json& project, QWidget* parent) : QWidget(parent), m_project(project)
{
    setObjectName(QStringLiteral("reportsProjectPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A project without a colour is shown in the neutral project colour.
    const QString color = reports::text(project, "color");
    m_color = hexColor(color.isEmpty() ? QStringLiteral("#64748b") : color);
    retranslate();
}

QString ProjectPill::text() const
{
    return m_text;
}

void ProjectPill::retranslate()
{
    m_text = projectLabel(m_project) + QStringLiteral(": ") + duration(number(m_project, "total_seconds")) +
             QStringLiteral(" · ") + money(number(m_project, "total_earnings"));
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QSize ProjectPill::sizeHint() const
{
    const QFontMetricsF fm(subtitleFont());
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
    p.fillRect(QRectF(0, 0, 4, r.height()), m_color);
    p.setClipping(false);
    const QFontMetricsF fm(subtitleFont());
    p.setPen(wb().text);
    drawTabular(p, QPointF(4 + 10, (r.height() - fm.height()) / 2 + fm.ascent()), subtitleFont(), m_text);
}

// ----- EmployerSection --------------------------------------------------------------------------------------

EmployerSection::EmployerSection(const Json& report, ReportBlock* block, QWidget* parent)
    : QFrame(parent), m_report(report), m_block(block)
{
    setObjectName(QStringLiteral("reportsClientCard"));
    const Json* employer = object(report, "employer");
    static const Json kNone = Json::object();
    m_name = text(employer ? *employer : kNone, "name");
    m_color = hexColor(text(employer ? *employer : kNone, "color"));

    auto* col = new QVBoxLayout(this);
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

    const Json* tasks = list(report, "tasks");
    QList<const Json*> shownTasks;
    if (tasks) {
        for (const Json& task : *tasks) {
            if (!task.is_object())
                continue;
            shownTasks.append(&task);
            if (!has(task, "paid_at"))
                if (const std::optional<std::int64_t> id = integer(task, "id"))
                    m_unpaid.append(*id);
        }
    }
    bool anyUnpaid = false;
    for (const Json* task : shownTasks)
        anyUnpaid = anyUnpaid || !has(*task, "paid_at");
    if (anyUnpaid) {
        m_markAll = outlinedButton(QStringLiteral("reportsMarkAll"), this);
        col->addWidget(m_markAll, 0, Qt::AlignLeft);
        connect(m_markAll, &QPushButton::clicked, this, [this] {
            m_block->askPaid(m_unpaid, true,
                             t(QStringLiteral("reports.markAllConfirm"),
                               {{QStringLiteral("name"), m_name}, {QStringLiteral("n"), m_unpaid.size()}}));
        });
    }

    if (const Json* projects = list(report, "projects"); projects && !projects->empty()) {
        auto* pills = new QWidget(this);
        pills->setObjectName(QStringLiteral("reportsProjectPills"));
        auto* wrap = new WrapLayout(8, 8, Qt::AlignLeft, pills);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const Json& project : *projects) {
            if (!project.is_object())
                continue;
            auto* pill = new ProjectPill(project, pills);
            wrap->addWidget(pill);
            m_pills.append(pill);
        }
        col->addWidget(pills);
    }

    if (shownTasks.isEmpty()) {
        m_empty = new QLabel(this);
        m_empty->setObjectName(QStringLiteral("reportsNoWork"));
        m_empty->setWordWrap(true);
        m_empty->setFont(wbFont(14));
        col->addWidget(m_empty);
    } else {
        auto* rows = new QWidget(this);
        rows->setObjectName(QStringLiteral("reportsTasks"));
        auto* rowCol = new QVBoxLayout(rows);
        rowCol->setContentsMargins(0, 0, 0, 0);
        rowCol->setSpacing(0);
        for (const Json* task : shownTasks) {
            auto* row = new TaskRow(*task, block, rows);
            rowCol->addWidget(row);
            m_rows.append(row);
        }
        col->addWidget(rows);
    }
    refresh();
}

void EmployerSection::retranslate()
{
    refresh();
    for (ProjectPill* pill : m_pills)
        pill->retranslate();
    for (TaskRow* row : m_rows)
        row->retranslate();
}

void EmployerSection::refresh()
{
    const WbColors& c = wb();
    m_nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_totals->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_totals->setText(duration(number(m_report, "total_seconds")) + QStringLiteral(" · ") +
                      money(number(m_report, "total_earnings")));
    if (m_markAll) {
        m_markAll->setText(t(QStringLiteral("reports.markAll")));
        m_markAll->setIcon(tintedIcon(u"check", c.text));
    }
    if (m_empty) {
        m_empty->setText(m_block->showPaid() ? t(QStringLiteral("reports.noWork"))
                                             : t(QStringLiteral("reports.noUnpaidWork")));
        m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    }
    update();
}

void EmployerSection::setBusy(bool busy)
{
    if (m_markAll)
        m_markAll->setEnabled(!busy);
    for (TaskRow* row : m_rows)
        row->setBusy(busy);
}

void EmployerSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(r, 14, 14);
    p.setPen(QPen(wb().border, 1));
    p.setBrush(wb().surface);
    p.drawPath(card);
    p.setClipPath(card);
    p.fillRect(QRectF(0, 0, 4, height()), m_color);
}

// ----- ReportBlock ------------------------------------------------------------------------------------------

ReportBlock::ReportBlock(std::shared_ptr<const Json> answer, bool showPaid, QWidget* parent)
    : QWidget(parent), m_answer(std::move(answer)), m_showPaid(showPaid)
{
    setObjectName(QStringLiteral("reportsBlock"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    const Json& a = *m_answer;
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
    m_cards = {timeCard, moneyCard};
    totals->addWidget(timeCard, 1);
    totals->addWidget(moneyCard, 1);
    col->addLayout(totals);

    if (const Json* reports = list(a, "reports")) {
        for (const Json& report : *reports) {
            if (!report.is_object())
                continue;
            auto* section = new EmployerSection(report, this, this);
            col->addWidget(section);
            m_sections.append(section);
        }
    }
    // One connection for the whole report rather than one per row: a report may hold thousands of rows.
    followThemeAndLanguage(this, [this] {
        refresh();
        for (EmployerSection* section : m_sections)
            section->retranslate();
    });
    refresh();
}

void ReportBlock::refresh()
{
    const WbColors& c = wb();
    const Json& a = *m_answer;
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    m_timeTitle->setStyleSheet(muted);
    m_moneyTitle->setStyleSheet(muted);
    m_timeTitle->setText(t(QStringLiteral("reports.totalTime")));
    m_moneyTitle->setText(m_showPaid ? t(QStringLiteral("reports.totalWithPaid"))
                                     : t(QStringLiteral("reports.totalDue")));
    m_totalTime->setColor(c.text);
    m_totalTime->setText(duration(number(a, "total_seconds")));
    m_totalMoney->setColor(c.success);
    m_totalMoney->setText(money(number(a, "total_earnings")));
}

void ReportBlock::setShowPaid(bool showPaid)
{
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
    for (EmployerSection* section : m_sections)
        section->setBusy(busy);
}

void ReportBlock::askPaid(QList<qint64> ids, bool paid, QString confirmation)
{
    Q_EMIT paidChangeAsked(std::move(ids), paid, std::move(confirmation));
}

} // namespace wb::reports

/*
 * Lets the user pick a span of days in a calendar dialog. The constructor clamps the given days
 * into first..last and orders them, tapDay moves the start and end, and refresh rewrites the range
 * text, enables saving and tints the span. pick shows the dialog and turns its finish value, a
 * list of the two days, into a pair.
 */
#include "ui/reports/date_range_dialog.h"

#include "l10n/l10n_context.h"
#include "ui/reports/report_text.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace wb::reports {

DateRangeDialog::DateRangeDialog(QDate start, QDate end, QDate first, QDate last, QWidget* parent)
    : DialogCard(translated("reports.period"), kWidth, parent), m_start(std::clamp(start, first, last)),
      m_end(std::clamp(end, first, last))
{
    setObjectName(QStringLiteral("reportsRangeDialog"));
    // Ordered after clamping: start 10 May and end 3 May become 3 May to 10 May.
    if (m_end < m_start)
        std::swap(m_start, m_end);

    m_range = new QLabel(bodyWidget());
    m_range->setObjectName(QStringLiteral("reportsRangeText"));
    m_range->setFont(wbFont(15, QFont::DemiBold));
    body()->addWidget(m_range);

    m_calendar = new WbCalendar(bodyWidget());
    m_calendar->setObjectName(QStringLiteral("reportsRangeCalendar"));
    m_calendar->setDateRange(first, last);
    // The calendar opens on the end day.
    m_calendar->setSelectedDate(m_end);
    body()->addWidget(m_calendar);

    auto* cancel = addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("reportsRangeCancel"));
    m_save = addAction(translated("common.save"), ActionKind::filled, QStringLiteral("reportsRangeSave"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Saving finishes only with both days picked; the button is also disabled until then.
        if (m_start.isValid() && m_end.isValid())
            finish(QVariantList{m_start, m_end});
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) { tapDay(day); });
    // The calendar restyles itself; the span's tint is redone here in the new colours.
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> DateRangeDialog::pick(QDate start, QDate end, QDate first,
                                                                          QDate last)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return std::nullopt;
    auto shown = shell->showDialog(new DateRangeDialog(start, end, first, last));
    const QVariant answer = co_await shown;
    const QVariantList days = answer.toList();
    // Cancel finishes with no value, whose list is not two long, so pick gives none.
    if (days.size() != 2)
        co_return std::nullopt;
    co_return std::pair(days[0].toDate(), days[1].toDate());
}

void DateRangeDialog::tapDay(QDate day)
{
    if (!m_calendar->isPickable(day))
        return;
    // With both days set, a tap starts over: it becomes the start and the end is cleared. With the
    // end still open, a day before the start moves the start, and a day on or after it ends the
    // span, so tapping the start again picks one day.
    if (m_end.isValid() || day < m_start) {
        m_start = day;
        m_end = QDate();
    } else {
        m_end = day;
    }
    refresh();
}

void DateRangeDialog::refresh()
{
    const WbColors& c = wb();
    m_range->setText(toIsoDate(m_start) + QStringLiteral(" → ") +
                     (m_end.isValid() ? toIsoDate(m_end) : QStringLiteral("…")));
    m_range->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_save->setEnabled(m_start.isValid() && m_end.isValid());

    // The picked span is tinted; its two ends are drawn as the picked days.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat inside;
    inside.setBackground(c.accentBg);
    inside.setForeground(c.accentText);
    QTextCharFormat edge;
    edge.setBackground(c.primary);
    edge.setForeground(c.white);
    edge.setFontWeight(QFont::Bold);
    if (m_end.isValid()) {
        // Only the days strictly between the ends are tinted; the ends get the picked style.
        for (QDate d = m_start.addDays(1); d < m_end; d = d.addDays(1))
            m_calendar->setDateTextFormat(d, inside);
        m_calendar->setDateTextFormat(m_end, edge);
    }
    // The start is drawn as picked even while the end is still open.
    m_calendar->setDateTextFormat(m_start, edge);
    update();
}

} // namespace wb::reports

/*
 * Shows a calendar in a dialog card and turns a press on a day into the dialog's answer. The
 * constructor limits the calendar to first..last and wires clicks, Enter and the cancel action to
 * finish the card. pick hands a new dialog to the current shell, awaits its answer and keeps it
 * only when that answer is a valid date. choose checks a day against the calendar's own bounds
 * before finishing with it.
 */
#include "ui/public_report/date_pick_dialog.h"

#include "l10n/l10n_context.h"
#include "ui/shell.h"
#include "ui/style/wb_paint.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wb::public_report {

DatePickDialog::DatePickDialog(WbText title, QDate current, QDate first, QDate last, QWidget* parent)
    : DialogCard(std::move(title), kWidth, parent)
{
    setObjectName(QStringLiteral("publicDateDialog"));
    m_calendar = new QCalendarWidget(bodyWidget());
    m_calendar->setObjectName(QStringLiteral("publicDateCalendar"));
    m_calendar->setMinimumDate(first);
    m_calendar->setMaximumDate(last);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // std::clamp needs first <= last. A current day outside the range moves to the nearest end:
    // current 2019-05-03 with first 2020-01-01 selects 2020-01-01.
    m_calendar->setSelectedDate(std::clamp(current, first, last));
    m_calendar->setLocale(QLocale(L10nContext::instance().language()));
    body()->addWidget(m_calendar);

    auto* cancel = addAction(WbText([] { return L10nContext::instance().t(QStringLiteral("common.cancel")); }),
                             ActionKind::text, QStringLiteral("publicDateCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
    // A mouse press and activation (Enter or a double click) both go through choose, so both are
    // held to the same range check.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) { choose(day); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate day) { choose(day); });
    // Keeps the month and weekday names in the interface language when it changes while the dialog
    // is open.
    followThemeAndLanguage(this, [this] { m_calendar->setLocale(QLocale(L10nContext::instance().language())); });
}

QCoro::Task<std::optional<QDate>> DatePickDialog::pick(WbText title, QDate current, QDate first, QDate last)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return std::nullopt;
    auto shown = shell->showDialog(new DatePickDialog(std::move(title), current, first, last));
    const QVariant answer = co_await shown;
    // Cancel calls finish() with no day. Any answer that does not convert to a valid QDate becomes
    // none.
    if (!answer.canConvert<QDate>() || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

void DatePickDialog::choose(QDate day)
{
    // The calendar's current bounds are checked again, so a day reaching choose from outside the
    // calendar cannot finish the dialog out of range.
    if (!day.isValid() || day < m_calendar->minimumDate() || day > m_calendar->maximumDate())
        return;
    finish(day);
}

} // namespace wb::public_report

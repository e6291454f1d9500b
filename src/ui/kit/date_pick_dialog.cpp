/*
 * Wraps a WbCalendar in a DialogCard with a single cancel action. A click or activation on a day
 * goes through choose(), which closes the card with that day as its answer, while cancel closes it
 * with an empty answer. pick() shows a new dialog through the shell and turns the QVariant answer
 * back into a day, treating anything else as none. retitle() rebuilds the title from the caller's
 * function whenever the selection or the language changes.
 */
#include "ui/kit/date_pick_dialog.h"

#include "l10n/l10n_context.h"
#include "ui/kit/wb_calendar.h"
#include "ui/kit/shell.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

DatePickDialog::DatePickDialog(TitleOf title, QDate current, QDate first, QDate last, QWidget* parent)
    : DialogCard(WbText(QString()), kWidth, parent), m_titleOf(std::move(title))
{
    setObjectName(QStringLiteral("datePickDialog"));
    m_calendar = new WbCalendar(bodyWidget());
    m_calendar->setObjectName(QStringLiteral("datePickCalendar"));
    m_calendar->setDateRange(first, last);
    // A current day outside first..last is selected as the nearer bound, so a day after last opens
    // on last.
    m_calendar->setSelectedDate(std::clamp(current, first, last));
    body()->addWidget(m_calendar);
    m_cancel = addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("datePickCancel"));
    // finish() with no argument answers an invalid QVariant, which pick() reads as none.
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { retitle(); });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) { choose(day); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate day) { choose(day); });
    // The calendar follows the theme and the language itself; the title follows the language here.
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retitle(); });
    retitle();
}

QCoro::Task<std::optional<QDate>> DatePickDialog::pick(TitleOf title, QDate current, QDate first, QDate last)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return std::nullopt;
    auto shown = shell->showDialog(new DatePickDialog(std::move(title), current, first, last));
    const QVariant answer = co_await shown;
    // Only a valid QDate counts; dismissals and other answer types give none.
    if (answer.typeId() != QMetaType::QDate || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

void DatePickDialog::choose(QDate day)
{
    // A day the calendar does not call pickable is ignored, and the dialog stays open.
    if (!m_calendar->isPickable(day))
        return;
    finish(day);
}

void DatePickDialog::retitle()
{
    // Without a title function the title stays empty.
    setTitle(WbText(m_titleOf ? m_titleOf(m_calendar->selectedDate()) : QString()));
}

} // namespace wb

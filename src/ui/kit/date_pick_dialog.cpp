#include "ui/kit/date_pick_dialog.h"

#include "l10n/l10n_context.h"
#include "ui/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

DatePickDialog::DatePickDialog(TitleOf title, QDate current, QDate first, QDate last, QWidget* parent)
    : DialogCard(WbText(QString()), kWidth, parent), m_titleOf(std::move(title))
{
    setObjectName(QStringLiteral("datePickDialog"));
    m_calendar = new QCalendarWidget(bodyWidget());
    m_calendar->setObjectName(QStringLiteral("datePickCalendar"));
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(std::clamp(current, first, last));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setMinimumHeight(260);
    body()->addWidget(m_calendar);
    m_cancel = addAction(WbText([] { return L10nContext::instance().t(QStringLiteral("common.cancel")); }),
                         ActionKind::text, QStringLiteral("datePickCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { setTitle(WbText(m_titleOf ? m_titleOf(m_calendar->selectedDate()) : QString())); });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) { choose(day); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate day) { choose(day); });
    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();
}

QCoro::Task<std::optional<QDate>> DatePickDialog::pick(TitleOf title, QDate current, QDate first, QDate last)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return std::nullopt;
    auto shown = shell->showDialog(new DatePickDialog(std::move(title), current, first, last));
    const QVariant answer = co_await shown;
    if (answer.typeId() != QMetaType::QDate || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

void DatePickDialog::choose(QDate day)
{
    if (!day.isValid() || day < m_calendar->minimumDate() || day > m_calendar->maximumDate())
        return;
    finish(day);
}

void DatePickDialog::restyle()
{
    const QLocale locale(L10nContext::instance().language());
    m_calendar->setLocale(locale);
    m_calendar->setFirstDayOfWeek(locale.firstDayOfWeek());
    setTitle(WbText(m_titleOf ? m_titleOf(m_calendar->selectedDate()) : QString()));

    const WbColors& c = wb();
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QAbstractItemView { background-color: %1; color: %2; "
                       "selection-background-color: %3; selection-color: %4; border: none; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %5; }"
                       "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }"
                       "QCalendarWidget QToolButton { color: %2; font-weight: 600; background: transparent; }"
                       "QCalendarWidget QToolButton:hover { background-color: %6; }")
            .arg(c.surface.name(), c.text.name(), c.primary.name(), c.white.name(), c.textMuted.name(),
                 c.hover.name()));
    const QIcon back = tintedIcon(u"arrow-left", c.text);
    if (auto* previous = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(back);
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(QIcon(back.pixmap(QSize(16, 16), 2.0).transformed(QTransform().scale(-1, 1))));
    // Weekends look like every other day: work is billed on any day.
    QTextCharFormat weekday;
    weekday.setForeground(c.text);
    for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday})
        m_calendar->setWeekdayTextFormat(d, weekday);
    QTextCharFormat header;
    header.setForeground(c.textMuted);
    m_calendar->setHeaderTextFormat(header);
}

} // namespace wb

#include "ui/kit/wb_calendar.h"

#include "l10n/l10n_context.h"
#include "ui/kit/format.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTransform>

namespace wb {

namespace {

// A day's row: the number with some air above and below it.
constexpr int kRowPadding = 12;
constexpr int kGridRows = 7; // the weekday names and six weeks

} // namespace

WbCalendar::WbCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();
}

bool WbCalendar::isPickable(QDate day) const
{
    return day.isValid() && day >= minimumDate() && day <= maximumDate();
}

QColor WbCalendar::dayInk(QDate day) const
{
    const WbColors& c = wb();
    if (!isPickable(day))
        return withOpacity(c.textMuted, 0.45);
    if (day.month() != monthShown() || day.year() != yearShown())
        return c.textMuted;
    return c.text;
}

QSize WbCalendar::minimumSizeHint() const
{
    // The grid's rows share the height left under the month bar; six weeks and the weekday names must fit
    // whole whatever the font, or the last week is cut off.
    QSize size = QCalendarWidget::minimumSizeHint();
    int bar = 0;
    if (const auto* navigation = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
        bar = navigation->sizeHint().height();
    const int rows = kGridRows * (fontMetrics().height() + kRowPadding);
    size.setHeight(std::max(size.height(), bar + rows));
    return size;
}

void WbCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    if (isPickable(date)) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    // Qt draws the days outside the range like the others; they cannot be picked, so they must not look so.
    painter->save();
    painter->fillRect(rect, wb().surface);
    painter->setFont(font());
    painter->setPen(dayInk(date));
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

void WbCalendar::restyle()
{
    const QString language = L10nContext::instance().language();
    setLocale(QLocale(language));
    setFirstDayOfWeek(wb::firstDayOfWeek(language));

    const WbColors& c = wb();
    // Without its own rules the month bar takes the highlight colour of the palette, and the application's
    // tool-button and list rules (muted text, padding, rounded frame) would reach into the calendar.
    setStyleSheet(
        QStringLiteral("QCalendarWidget QAbstractItemView { background-color: %1; color: %2; "
                       "selection-background-color: %3; selection-color: %4; border: none; "
                       "border-radius: 0; padding: 0; outline: 0; }"
                       "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }"
                       "QCalendarWidget QToolButton { color: %2; font-weight: 600; background: transparent; "
                       "border: 1px solid transparent; border-radius: 10px; padding: 6px; }"
                       "QCalendarWidget QToolButton:hover { background-color: %5; }"
                       "QCalendarWidget QToolButton:focus { border: 2px solid %6; padding: 5px; }"
                       "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(c.surface.name(), c.text.name(), c.primary.name(), c.white.name(), c.hover.name(), c.accent.name()));
    const QIcon back = tintedIcon(u"arrow-left", c.text);
    // The month arrows are icons alone: their names say where they go.
    if (auto* previous = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        previous->setIcon(back);
        previous->setAccessibleName(t(QStringLiteral("calendar.previousMonth")));
    }
    if (auto* next = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(QIcon(back.pixmap(QSize(16, 16), 2.0).transformed(QTransform().scale(-1, 1))));
        next->setAccessibleName(t(QStringLiteral("calendar.nextMonth")));
    }
    setAccessibleName(t(QStringLiteral("calendar.label")));
    QTextCharFormat weekday;
    weekday.setForeground(c.text);
    for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday})
        setWeekdayTextFormat(d, weekday);
    QTextCharFormat header;
    header.setForeground(c.textMuted);
    setHeaderTextFormat(header);
    updateGeometry();
    update();
}

} // namespace wb

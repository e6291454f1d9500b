#pragma once

#include "ui/kit/dialog_card.h"
#include "ui/kit/wb_calendar.h"

#include <QDate>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace wb::reports {

// Picks a span of days in one calendar: the first tap sets the start, the second the end (a day before the
// start starts over from it). The days outside first..last cannot be picked.
class DateRangeDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kWidth = 340;

    DateRangeDialog(QDate start, QDate end, QDate first, QDate last, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; the picked days, or none when it was cancelled or dismissed.
    static QCoro::Task<std::optional<std::pair<QDate, QDate>>> pick(QDate start, QDate end, QDate first, QDate last);

    WbCalendar* calendar() const { return m_calendar; }
    QLabel* rangeLabel() const { return m_range; }
    QPushButton* saveButton() const { return m_save; }
    QDate start() const { return m_start; }
    // Invalid while the end is still to be picked.
    QDate end() const { return m_end; }

    // What a tap on a day does.
    void tapDay(QDate day);

private:
    void refresh();

    QDate m_start;
    QDate m_end;
    WbCalendar* m_calendar;
    QLabel* m_range;
    QPushButton* m_save;
};

} // namespace wb::reports

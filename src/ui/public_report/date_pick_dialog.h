#pragma once

#include "ui/kit/dialog_card.h"

#include <QDate>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;

namespace wb::public_report {

// Picks one day in a calendar: a press on a day (or Enter) takes it, cancel or a press outside keeps the old
// one. The days outside first..last cannot be picked.
class DatePickDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kWidth = 340;

    DatePickDialog(WbText title, QDate current, QDate first, QDate last, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; the picked day, or none when it was cancelled or dismissed.
    static QCoro::Task<std::optional<QDate>> pick(WbText title, QDate current, QDate first, QDate last);

    QCalendarWidget* calendar() const { return m_calendar; }
    void choose(QDate day);

private:
    QCalendarWidget* m_calendar;
};

} // namespace wb::public_report

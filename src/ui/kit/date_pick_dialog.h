#pragma once

#include "ui/kit/dialog_card.h"
#include "ui/kit/wb_calendar.h"

#include <QDate>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;

namespace wb {

// Picks one day in a calendar: a press on a day (or Enter on the day the keys moved to) takes it; cancel, Escape
// or a press outside keep the old one. Days outside first..last cannot be picked. The title is worked out from
// the selected day (and again when the day or the language changes).
class DatePickDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kWidth = 340;
    using TitleOf = std::function<QString(QDate selected)>;

    DatePickDialog(TitleOf title, QDate current, QDate first, QDate last, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; the picked day, or none when it was cancelled or dismissed.
    static QCoro::Task<std::optional<QDate>> pick(TitleOf title, QDate current, QDate first, QDate last);

    WbCalendar* calendar() const { return m_calendar; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Takes the day as a press on it would; a day outside the range is not taken.
    void choose(QDate day);

private:
    void retitle();

    TitleOf m_titleOf;
    WbCalendar* m_calendar;
    QPushButton* m_cancel;
};

} // namespace wb

#pragma once

#include <QCalendarWidget>

namespace wb {

// The month calendar of the date pickers, in the product's look in both themes: the month and year on the
// dialog's surface, weeks that start where the interface language's calendar starts them, weekends like any
// other day (work is billed on any day), every week row whole, and the days outside the allowed range drawn
// faded so they do not look pickable.
class WbCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit WbCalendar(QWidget* parent = nullptr);

    // Whether a press on the day would pick it.
    bool isPickable(QDate day) const;
    // The colour a day's number is drawn in when no picked span tints it.
    QColor dayInk(QDate day) const;

    QSize minimumSizeHint() const override;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    void restyle();
};

} // namespace wb

/*
 * Checks how WbCalendar looks inside both date dialogs, the single day picker and the range
 * picker, by rendering them and measuring pixels. Contrast uses the WCAG relative luminance ratio.
 * The tests demand readable month and day ink on the theme surface, weekend ink close to weekday
 * ink, and faded ink for days after the last pickable date. Each picker is built from a Picker
 * entry inside a host window sized to the dialog's hint and turned to March 2025. A second test
 * checks that the first column and the locale follow the interface language's first weekday as the
 * language changes.
 */
#include "ui/kit/wb_calendar.h"

#include "support/fake_shell.h"
#include "ui/kit/format.h"
#include "ui/kit/date_pick_dialog.h"
#include "ui/reports/date_range_dialog.h"
#include "support/widget_fixture.h"

#include <QImage>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>

using namespace wb;

namespace wb_calendar_test {

// Relative luminance: each channel is linearised (divided by 12.92 at or below 0.03928, otherwise
// raised to the power 2.4) and then weighted. White gives 1 and black gives 0.
double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast ratio from 1 to 21, the same in either order. White on black gives (1 + 0.05) / (0 +
// 0.05) = 21.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixel of an area that stands out most from the area's background: the ink of its text.
QColor inkOf(const QImage& image, const QRect& area, const QColor& background)
{
    // Starts from the background with a ratio of 1 and only replaces it on a strictly higher
    // ratio, so a flat area returns the background itself.
    QColor best = background;
    double most = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (const double k = contrast(c, background); k > most) {
                most = k;
                best = c;
            }
        }
    }
    return best;
}

// Sum of the absolute channel differences, from 0 to 765. The tests use it with small bounds to
// mean "looks the same".
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Finds the cell showing a day of the shown month. Row 0 holds the weekday names, so the search
// starts at row 1. A day above 20 in row 1, or below 15 in rows 5 and 6, belongs to a neighbouring
// month and is passed over. An invalid index comes back when nothing matches.
QModelIndex cellOfDay(QTableView* view, int day)
{
    for (int row = 1; row < view->model()->rowCount(); ++row) {
        for (int col = 0; col < view->model()->columnCount(); ++col) {
            const QModelIndex i = view->model()->index(row, col);
            // Days of the neighbouring months sit only in the first and the last two rows.
            if (i.data().toInt() == day && !(day > 20 && row == 1) && !(day < 15 && row >= 5))
                return i;
        }
    }
    return {};
}

// How to build one picker: a name for traces, and a factory returning the dialog to lay out and
// the calendar inside it.
struct Picker
{
    const char* name;
    std::function<std::pair<QWidget*, WbCalendar*>(QWidget* parent)> make;
};

// Today is 17 March 2025 in both: the days after it cannot be picked.
const Picker kPickers[] = {
    {"single day",
     [](QWidget* parent) {
         // The single day dialog starts on 12 March, allows dates from 2020-01-01 to 2025-03-17,
         // and formats each day as an ISO date.
         auto* d = new DatePickDialog([](QDate day) { return day.toString(Qt::ISODate); }, QDate(2025, 3, 12),
                                      QDate(2020, 1, 1), QDate(2025, 3, 17), parent);
         return std::pair<QWidget*, WbCalendar*>(d, d->calendar());
     }},
    {"range",
     [](QWidget* parent) {
         // The range dialog starts with 1 to 4 March and has the same bounds.
         auto* d = new reports::DateRangeDialog(QDate(2025, 3, 1), QDate(2025, 3, 4), QDate(2020, 1, 1),
                                                QDate(2025, 3, 17), parent);
         return std::pair<QWidget*, WbCalendar*>(d, d->calendar());
     }},
};

class WbCalendarTest : public test::WidgetTest
{
protected:
    // The picker in a window of its own, as large as the dialog asks to be.
    WbCalendar* show(const Picker& picker)
    {
        // A new host for each call. Replacing the previous one deletes it along with the picker
        // inside it.
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto [dialog, calendar] = picker.make(host.get());
        column->addWidget(dialog);
        // Sized to the dialog's own hint, so the calendar gets the room it asks for and a cut row
        // shows up as a failure.
        host->resize(dialog->sizeHint());
        showAndWait(*host);
        // Forces March 2025 on both pickers so the same day cells are compared. processEvents lets
        // the table repaint before any pixels are grabbed.
        calendar->setCurrentPage(2025, 3);
        QCoreApplication::processEvents();
        return calendar;
    }

    test::FakeShell shell;
    std::unique_ptr<QWidget> host;
};

TEST_F(WbCalendarTest, BothPickersLookAlikeInBothThemes)
{
    for (const Picker& picker : kPickers) {
        // Each theme is set before the picker is built, and the host is dropped at the end, so
        // every round draws from scratch.
        for (Brightness theme : {Brightness::light, Brightness::dark}) {
            SCOPED_TRACE(std::string(picker.name) + (theme == Brightness::dark ? " dark" : " light"));
            setTheme(theme);
            WbCalendar* calendar = show(picker);
            const WbColors& c = wb::wb();

            // The month and the year read clearly on the dialog's surface.
            auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
            auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(month, nullptr);
            const QImage barImage = bar->grab().toImage();
            // Pixel (1,1) lies inside the navigation bar's fill, away from its edge, and must be
            // within 6 of the surface colour.
            const QColor barFill = barImage.pixelColor(1, 1);
            EXPECT_LT(distance(barFill, c.surface), 6) << barFill.name().toStdString();
            // The month button's rectangle in bar coordinates, clipped to the grabbed image. Its
            // strongest ink must reach a ratio of 7.
            const QRect monthArea(month->mapTo(bar, QPoint(0, 0)), month->size());
            const QColor monthInk = inkOf(barImage, monthArea & barImage.rect(), barFill);
            EXPECT_GE(contrast(monthInk, barFill), 7.0) << monthInk.name().toStdString();

            // Six weeks and the weekday names fit whole.
            auto* view = calendar->findChild<QTableView*>();
            ASSERT_NE(view, nullptr);
            // Seven rows: the weekday header and six weeks.
            ASSERT_EQ(view->model()->rowCount(), 7);
            for (int row = 0; row < 7; ++row) {
                const QRect cell = view->visualRect(view->model()->index(row, 0));
                EXPECT_GE(cell.height(), view->fontMetrics().height()) << "row " << row;
                // A row whose bottom passes the viewport's last pixel row is cut off.
                EXPECT_LE(cell.bottom(), view->viewport()->height() - 1) << "row " << row << " is cut";
            }

            // The days after today are faded; a weekend reads like any other day.
            const QImage days = view->viewport()->grab().toImage();
            const auto inkOfDay = [&](int day) {
                const QModelIndex cell = cellOfDay(view, day);
                EXPECT_TRUE(cell.isValid()) << day;
                // Inset by two pixels so the cell's edge stays out of the area. The area's top
                // left pixel then serves as the cell's background.
                const QRect area = view->visualRect(cell).adjusted(2, 2, -2, -2);
                return inkOf(days, area, days.pixelColor(area.topLeft()));
            };
            // 11 March 2025 is a Tuesday before today, used as the reference ink.
            const QColor weekday = inkOfDay(11);
            EXPECT_GE(contrast(weekday, c.surface), 7.0) << weekday.name().toStdString();
            // 15 and 16 March are the Saturday and Sunday just before today. Their ink must differ
            // from the weekday's by less than 60.
            for (int weekend : {15, 16}) {
                const QColor ink = inkOfDay(weekend);
                EXPECT_LT(distance(ink, weekday), 60) << weekend << " " << ink.name().toStdString();
            }
            // Days after 17 March must stay below a ratio of 3 against the surface and must not be
            // pickable.
            for (int future : {18, 22, 29}) {
                const QColor ink = inkOfDay(future);
                EXPECT_LT(contrast(ink, c.surface), 3.0) << future << " looks pickable: " << ink.name().toStdString();
                EXPECT_FALSE(calendar->isPickable(QDate(2025, 3, future)));
            }
            // Destroys this round's picker before the next theme or picker is built.
            host.reset();
        }
    }
}

TEST_F(WbCalendarTest, TheWeekStartsWhereTheInterfaceLanguagesCalendarStartsIt)
{
    // The first day per language: Monday for ru and fr, Sunday for en.
    EXPECT_EQ(firstDayOfWeek(QStringLiteral("ru")), Qt::Monday);
    EXPECT_EQ(firstDayOfWeek(QStringLiteral("en")), Qt::Sunday);
    EXPECT_EQ(firstDayOfWeek(QStringLiteral("fr")), Qt::Monday);
    for (const Picker& picker : kPickers) {
        SCOPED_TRACE(picker.name);
        WbCalendar* calendar = show(picker);
        auto* view = calendar->findChild<QTableView*>();
        // ru comes again at the end, so switching back is checked as well as the first setting.
        for (const char* language : {"ru", "en", "fr", "it", "ja", "zh", "ru"}) {
            SCOPED_TRACE(language);
            setLanguage(language);
            const Qt::DayOfWeek first = firstDayOfWeek(QString::fromLatin1(language));
            EXPECT_EQ(calendar->firstDayOfWeek(), first);
            // The calendar's locale follows the language too, and that locale names the header's
            // first cell.
            EXPECT_EQ(calendar->locale().language(), QLocale(QString::fromLatin1(language)).language());
            // Row 0, column 0 holds the short name of the first weekday in that language.
            EXPECT_EQ(view->model()->index(0, 0).data().toString(),
                      QLocale(QString::fromLatin1(language)).dayName(first, QLocale::ShortFormat))
                << "the first column is the first day of the week";
        }
        host.reset();
    }
}

} // namespace wb_calendar_test

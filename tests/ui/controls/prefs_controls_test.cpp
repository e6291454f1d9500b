/*
 * Tests PrefsControls, the language picker and theme switch, wired to a PrefsNotifier that saves
 * to a JSON file in a temporary directory. Every change goes through the notifier. followLanguage
 * connects its changed signal to L10nContext, so the interface language follows the preference the
 * way the shell does. The constructor's second argument chooses the compact form (icon-only theme
 * segments with tooltips) when true, and the labelled full form when false. The tests cover the
 * menu entries, choosing and saving, following outside changes, exclusive and coloured segments,
 * wrapping, and restyling on theme change.
 */
#include "ui/controls/prefs_controls.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"
#include "support/widget_fixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>

using namespace wb;

namespace prefs_controls_test {

class PrefsControlsTest : public test::WidgetTest
{
protected:
    // The file the notifier saves to, so a test can tell whether anything was written.
    test::TempDir dir;
    // The file does not exist at first, so a test can tell from its existence whether the notifier
    // wrote anything.
    PrefsNotifier prefs{PrefsStore(PrefsBackend::atPath(dir.file(QStringLiteral("prefs.json"))))};

    // What the shell does: the interface speaks the preferred language.
    void followLanguage(QObject* context)
    {
        // Passing context as the receiver ties the connection to that object, so it ends when the
        // controls are destroyed.
        QObject::connect(&prefs, &PrefsNotifier::changed, context,
                         [](const Prefs&, const Prefs& now) { L10nContext::instance().setLanguage(now.language); });
    }

    void chooseFromMenu(PrefsControls& controls, const char* code)
    {
        // Opens the picker's menu by clicking it, waits until the menu is exposed, and finds the
        // action by its object name "prefsLanguage." plus the code. An ASSERT failing here returns
        // only from this helper, so the calling test goes on and fails at its own checks.
        LanguagePicker* picker = controls.languagePicker();
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        QMenu* menu = picker->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        auto* action = menu->findChild<QAction*>(QStringLiteral("prefsLanguage.") + QLatin1String(code));
        ASSERT_NE(action, nullptr);
        // The click lands at the centre of the action's geometry inside the menu, the same path a
        // user takes.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
};

TEST_F(PrefsControlsTest, PickerListsTheSixLanguagesByTheirOwnNames)
{
    PrefsControls controls(prefs, false);
    QStringList names;
    QStringList codes;
    // Each action carries its language code in data() and the language's own name as its text, and
    // the two lists must keep the same order.
    for (QAction* a : controls.languagePicker()->menu()->actions()) {
        names << a->text();
        codes << a->data().toString();
    }
    EXPECT_EQ(codes, (QStringList{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("fr"),
                                  QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("zh")}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Русский"), QStringLiteral("English"), QStringLiteral("Français"),
                                  QStringLiteral("Italiano"), QStringLiteral("日本語"), QStringLiteral("简体中文")}));
    // Before any choice, the picker shows the Russian entry and a Russian tooltip.
    EXPECT_EQ(controls.languagePicker()->text(), QStringLiteral("Русский"));
    EXPECT_EQ(controls.languagePicker()->toolTip(), QStringLiteral("Язык"));
}

TEST_F(PrefsControlsTest, ChoosingEnglishSwitchesTheLanguageThroughTheNotifier)
{
    PrefsControls controls(prefs, false);
    followLanguage(&controls);
    showAndWait(controls);
    QSignalSpy changed(&prefs, &PrefsNotifier::changed);
    chooseFromMenu(controls, "en");

    // One choice emits exactly one changed signal.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(prefs.value().language, QStringLiteral("en"));
    EXPECT_FALSE(controls.languagePicker()->menu()->isVisible());
    // Every text of the control switches at once, the picker's tooltip included.
    EXPECT_EQ(controls.languagePicker()->text(), QStringLiteral("English"));
    EXPECT_EQ(controls.languagePicker()->toolTip(), QStringLiteral("Language"));
    // The theme switch is in full form here, so its segment text is checked as well.
    EXPECT_EQ(controls.themeSwitch()->segment(ThemeMode::dark)->text(), QStringLiteral("Dark"));
    // The choice is saved.
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(dir.file(QStringLiteral("prefs.json"))); }));
    // Saving may happen later, hence the wait for the file above. load() reads the value back from
    // the store to confirm it was written.
    EXPECT_EQ(prefs.store().load().language, QStringLiteral("en"));
}

TEST_F(PrefsControlsTest, FollowsChangesMadeElsewhere)
{
    PrefsControls controls(prefs, true);
    // Setting values straight on the notifier stands for changes made elsewhere. The controls
    // update at once, with no event delivery in between.
    prefs.setLanguage(QStringLiteral("ja"));
    prefs.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(controls.languagePicker()->language(), QStringLiteral("ja"));
    EXPECT_EQ(controls.languagePicker()->text(), QStringLiteral("日本語"));
    EXPECT_EQ(controls.themeSwitch()->mode(), ThemeMode::dark);
    EXPECT_TRUE(controls.themeSwitch()->segment(ThemeMode::dark)->isChecked());
}

TEST_F(PrefsControlsTest, ThemeSegmentsSelectExactlyOneMode)
{
    PrefsControls controls(prefs, false);
    showAndWait(controls);
    ThemeSwitch* sw = controls.themeSwitch();
    // On each click, exactly the clicked segment becomes checked. That segment takes accentBg and
    // accentText, and every other segment has a transparent fill and the plain text colour.
    const ThemeMode modes[] = {ThemeMode::light, ThemeMode::dark, ThemeMode::system};
    for (ThemeMode mode : modes) {
        SCOPED_TRACE(themeModeName(mode).toStdString());
        ThemeSegment* seg = sw->segment(mode);
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(seg->objectName(), QStringLiteral("prefsThemeSegment.") + themeModeName(mode));
        QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rect().center());
        EXPECT_EQ(prefs.value().themeMode, mode);
        for (ThemeMode other : modes) {
            EXPECT_EQ(sw->segment(other)->isChecked(), other == mode);
            EXPECT_EQ(sw->segment(other)->fillColor(), other == mode ? wb::wb().accentBg : QColor(Qt::transparent));
            EXPECT_EQ(sw->segment(other)->foregroundColor(), other == mode ? wb::wb().accentText : wb::wb().text);
        }
    }
}

TEST_F(PrefsControlsTest, TheSelectedSegmentAgainChangesAndWritesNothing)
{
    // The system segment starts checked, so clicking it again must emit nothing and write no file.
    // deliverPosted flushes posted events so that a deferred save would have shown up.
    PrefsControls controls(prefs, true);
    showAndWait(controls);
    QSignalSpy changed(&prefs, &PrefsNotifier::changed);
    ThemeSegment* system = controls.themeSwitch()->segment(ThemeMode::system);
    QTest::mouseClick(system, Qt::LeftButton, {}, system->rect().center());
    deliverPosted();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(system->isChecked());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("prefs.json"))));
}

TEST_F(PrefsControlsTest, FullFormLabelsSegmentsCompactFormUsesTooltips)
{
    PrefsControls full(prefs, false);
    PrefsControls compact(prefs, true);
    // The expected segment text for each mode in both languages. It is the label in full form and
    // the tooltip in compact form.
    const struct
    {
        ThemeMode mode;
        const char* ru;
        const char* en;
    } texts[] = {{ThemeMode::system, "Системная", "System"},
                 {ThemeMode::light, "Светлая", "Light"},
                 {ThemeMode::dark, "Тёмная", "Dark"}};
    for (const char* lang : {"ru", "en"}) {
        // The fixture's setLanguage switches both controls at once, without rebuilding them.
        setLanguage(lang);
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(lang) + " " + themeModeName(t.mode).toStdString());
            const QString text = QString::fromUtf8(QByteArray(lang) == "ru" ? t.ru : t.en);
            ThemeSegment* f = full.themeSwitch()->segment(t.mode);
            ThemeSegment* c = compact.themeSwitch()->segment(t.mode);
            EXPECT_TRUE(f->showsText());
            EXPECT_EQ(f->text(), text);
            EXPECT_TRUE(f->toolTip().isEmpty());
            EXPECT_FALSE(c->showsText());
            EXPECT_EQ(c->toolTip(), text);
            // Icon only: 16 px with 12 on each side.
            EXPECT_EQ(c->sizeHint(), QSize(40, 32));
            // The full form must be more than 8 px wider than the icon-only one, which shows the
            // label takes room.
            EXPECT_GT(f->sizeHint().width(), c->sizeHint().width() + 8);
            EXPECT_EQ(f->iconSize(), QSize(16, 16));
        }
    }
}

TEST_F(PrefsControlsTest, WrapsOntoASecondCentredLineWhenNarrow)
{
    PrefsControls controls(prefs, false);
    LanguagePicker* picker = controls.languagePicker();
    ThemeSwitch* sw = controls.themeSwitch();
    // The picker width plus the 12 px gap plus the switch width is the narrowest width that holds
    // both on one line.
    const int oneLine = picker->sizeHint().width() + 12 + sw->sizeHint().width();
    showAndWait(controls);

    // At oneLine + 100, the extra 100 px is split evenly on both sides, so the centred line starts
    // at x 50.
    controls.resize(oneLine + 100, controls.heightForWidth(oneLine + 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(controls.lineCount(), 1);
    // geometry().right() is x + width - 1, hence the - 1, which leaves a gap of exactly 12.
    EXPECT_EQ(sw->x() - picker->geometry().right() - 1, 12);
    EXPECT_EQ(picker->x(), 50) << "the line is centred";
    EXPECT_EQ(picker->geometry().center().y(), sw->geometry().center().y());

    // One pixel short of oneLine forces the switch onto a second line.
    const int narrow = oneLine - 1;
    controls.resize(narrow, controls.heightForWidth(narrow));
    QCoreApplication::processEvents();
    EXPECT_EQ(controls.lineCount(), 2);
    // The second line starts 8 px below the picker's bottom edge, and each line is centred on its
    // own.
    EXPECT_EQ(sw->y(), picker->geometry().bottom() + 1 + 8);
    EXPECT_EQ(picker->x(), (narrow - picker->width()) / 2);
    EXPECT_EQ(sw->x(), (narrow - sw->width()) / 2);
    // The wrapped height is both heights plus the 8 px line gap.
    EXPECT_EQ(controls.heightForWidth(narrow), picker->height() + 8 + sw->height());
}

TEST_F(PrefsControlsTest, PickerWidthDoesNotDependOnTheChosenLanguage)
{
    PrefsControls controls(prefs, true);
    const QSize before = controls.languagePicker()->sizeHint();
    // Even after switching to the language whose own name is "简体中文", the size hint stays the same,
    // so the picker does not resize with the choice.
    prefs.setLanguage(QStringLiteral("zh"));
    EXPECT_EQ(controls.languagePicker()->sizeHint(), before);
    EXPECT_EQ(before.height(), 32);
}

TEST_F(PrefsControlsTest, SegmentsRestyleOnThemeChange)
{
    PrefsControls controls(prefs, true);
    ThemeSegment* selected = controls.themeSwitch()->segment(ThemeMode::system);
    // The fixture's setTheme switches the brightness, and the selected system segment takes the
    // dark palette's accent colours.
    setTheme(Brightness::dark);
    EXPECT_EQ(selected->fillColor(), WbColors::dark().accentBg);
    EXPECT_EQ(selected->foregroundColor(), WbColors::dark().accentText);
}

} // namespace prefs_controls_test

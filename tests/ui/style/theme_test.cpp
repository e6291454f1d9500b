/*
 * Checks the colour schemes and the theme built from them. The slot table of WbColors is compared
 * with a literal copy of every light and dark value. The tests also cover where lerp switches
 * schemes, the rules hexColor parses by, and the palette, style sheet and font that buildTheme
 * makes. They check what applyTheme does to open widgets and to ThemeNotifier's watchers, and that
 * the bundled fonts register. The widget tests need a running QApplication and clear its style
 * sheet at the end, so later tests start unstyled.
 */
#include "ui/style/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace wb;

namespace theme_test {

// One expected row per colour slot: its name in the slot table, then its ARGB value in the light
// and in the dark scheme.
struct SlotValues
{
    const char* name;
    QRgb light;
    QRgb dark;
};

// Kept in the order slotTable returns, because the first test compares row by row; adding,
// removing or moving a slot means changing this table in step.
const SlotValues kSlots[] = {
    {"bg", 0xFFF7F6FB, 0xFF120E2B},           {"surface", 0xFFFFFFFF, 0xFF1C1740},
    {"columnBg", 0xFFEFEDF7, 0xFF171236},     {"hover", 0xFFF5F3FF, 0xFF231D4D},
    {"border", 0xFFE6E2F3, 0xFF2E2858},       {"borderStrong", 0xFFD3CDEA, 0xFF423A7E},
    {"text", 0xFF1B1440, 0xFFF1EFFC},         {"textMuted", 0xFF5B5675, 0xFFABA6CA},
    {"accent", 0xFF6A48F0, 0xFFA99BFF},       {"primary", 0xFF6A48F0, 0xFF6A48F0},
    {"primaryHover", 0xFF5A38DE, 0xFF5A38DE}, {"accentBg", 0xFFEEEAFE, 0xFF2A2260},
    {"accentText", 0xFF4F32C9, 0xFFC9BFFF},   {"ink", 0xFF1B1440, 0xFF0B0820},
    {"white", 0xFFFFFFFF, 0xFFFFFFFF},        {"success", 0xFF13865A, 0xFF4BD79A},
    {"successBg", 0xFFE3F5EC, 0xFF133A2B},    {"live", 0xFF3DDC97, 0xFF3DDC97},
    {"warningBg", 0xFFFFF4DB, 0xFF35270C},    {"warningBorder", 0xFFF5C66B, 0xFF7A5A1C},
    {"warning", 0xFF7A4A00, 0xFFFFD28A},      {"danger", 0xFFC62F2F, 0xFFFF7A7A},
    {"dangerBg", 0xFFFDECEC, 0xFF3A1622},     {"markRing", 0xFF1B1440, 0xFFF5F3FF},
    {"markAccent", 0xFF6A48F0, 0xFFA99BFF},   {"amber", 0xFFF5A524, 0xFFF5A524},
};

TEST(WbColorsTest, EverySlotInOrderWithItsExactValues)
{
    const auto& table = WbColors::slotTable();
    // The sizes must match before the loop, since kSlots is indexed by the table's index and a
    // longer table would read past its end.
    ASSERT_EQ(table.size(), std::size(kSlots));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kSlots[i].name);
        EXPECT_STREQ(table[i].first, kSlots[i].name);
        // Each table entry pairs a name with a pointer to a WbColors member; applying it to both
        // schemes with .* reads the same slot from each.
        EXPECT_EQ((WbColors::light().*(table[i].second)).rgba(), kSlots[i].light);
        EXPECT_EQ((WbColors::dark().*(table[i].second)).rgba(), kSlots[i].dark);
    }
    // The named constants are checked against the slots that use them, so a change to one without
    // the other fails here.
    EXPECT_EQ(WbColors::light().primary.rgba(), kPrimaryViolet);
    EXPECT_EQ(WbColors::dark().primaryHover.rgba(), kPrimaryVioletHover);
    EXPECT_EQ(WbColors::dark().live.rgba(), kLiveGreen);
    EXPECT_EQ(WbColors::light().amber.rgba(), kAmber);
}

TEST(WbColorsTest, LerpSwitchesAtTheMidpointAndNeverBlends)
{
    const WbColors& l = WbColors::light();
    const WbColors& d = WbColors::dark();
    struct Case
    {
        double t;
        const WbColors* expected;
    };
    // 0.4999 sits just under the midpoint and 0.5 is already the far side; each result must equal
    // one whole scheme, so any blending fails the equality.
    for (const Case& c :
         {Case{0.0, &l}, Case{0.25, &l}, Case{0.4999, &l}, Case{0.5, &d}, Case{0.75, &d}, Case{1.0, &d}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(l.lerp(d, c.t), *c.expected);
    }
    // With no other scheme, lerp returns the scheme it was called on, even when t is past the
    // midpoint.
    EXPECT_EQ(l.lerp(nullptr, 0.9), l);
}

TEST(HexColorTest, Rules)
{
    struct Case
    {
        const char* text;
        QRgb expected;
    };
    // Six digits gain an opaque alpha and eight are read alpha first; case does not matter. A
    // single '#' is accepted anywhere, but two are not. A leading space, a 0x prefix, a sign or a
    // non-hex digit gives kFallbackSlate. Three digits are not expanded, so "#FFF" is the number
    // 0xFFF with zero alpha.
    const Case cases[] = {
        {"#6A48F0", 0xFF6A48F0},
        {"6A48F0", 0xFF6A48F0},
        {"#6a48f0", 0xFF6A48F0},
        {"6a48F0", 0xFF6A48F0},
        {"80FF0000", 0x80FF0000},
        {"#80FF0000", 0x80FF0000},
        {"#00000000", 0x00000000},
        {"#FFF", 0x00000FFF},
        {"6A#48F0", 0xFF6A48F0},
        {"6A48F0#", 0xFF6A48F0},
        {"", kFallbackSlate},
        {"#", kFallbackSlate},
        {"zzzzzz", kFallbackSlate},
        {"#GG48F0", kFallbackSlate},
        {"##6A48F0", kFallbackSlate},
        {" 6A48F0", kFallbackSlate},
        {"0x6A48F0", kFallbackSlate},
        {"-1", kFallbackSlate},
        // Seven or nine digits are taken as they stand; only the low 32 bits make the colour.
        {"1234567", 0x01234567},
        {"1FF00FF00", 0xFF00FF00},
    };
    // SCOPED_TRACE prints the input text with any failure, so a broken rule is named by its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexColor(QString::fromLatin1(c.text)).rgba(), c.expected);
    }
}

TEST(ThemeTest, BuildsPaletteSheetAndFontForEachBrightness)
{
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        const WbTheme t = buildTheme(b);
        const WbColors& c = b == Brightness::dark ? WbColors::dark() : WbColors::light();
        // Every palette role and style-sheet colour below is taken from the scheme matching the
        // brightness, so the loop covers both with the same checks.
        EXPECT_EQ(t.colors, c);
        EXPECT_EQ(t.palette.color(QPalette::Window), c.bg);
        EXPECT_EQ(t.palette.color(QPalette::Base), c.surface);
        EXPECT_EQ(t.palette.color(QPalette::Text), c.text);
        EXPECT_EQ(t.palette.color(QPalette::PlaceholderText), c.textMuted);
        EXPECT_EQ(t.palette.color(QPalette::ToolTipBase), c.ink);
        EXPECT_EQ(t.font.family(), QStringLiteral("Manrope"));
        // Every placeholder was filled in.
        EXPECT_FALSE(t.styleSheet.contains(QLatin1Char('@'))) << t.styleSheet.toStdString();
        // QColor::name gives the #rrggbb form, so the sheet must spell the accent border exactly
        // that way.
        EXPECT_TRUE(t.styleSheet.contains(QStringLiteral("border: 2px solid ") + c.accent.name()));
        EXPECT_TRUE(t.styleSheet.contains(c.borderStrong.name()));
    }
}

TEST(ThemeTest, ApplyRestylesOpenWidgetsAndTellsWatchers)
{
    // The test runner must have made a QApplication; without it the ASSERT stops here before any
    // widget is built.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    // The spy is connected before the first applyTheme, so both emissions are counted: one after
    // the dark switch and two after the light one.
    QSignalSpy spy(ThemeNotifier::instance(), &ThemeNotifier::changed);
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* filled = new QPushButton(QStringLiteral("Go"), &window);
    // The "kind" property is what the style sheet matches, making this button the filled kind.
    filled->setProperty("kind", QStringLiteral("filled"));
    window.show();

    applyTheme(*app, Brightness::dark);
    EXPECT_EQ(wb::wb(), WbColors::dark());
    EXPECT_EQ(currentBrightness(), Brightness::dark);
    EXPECT_EQ(field->palette().color(QPalette::Base), WbColors::dark().surface);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Brightness>(), Brightness::dark);
    // Sampled three pixels down at the button's middle while dark is applied, then kept to compare
    // with the light theme below.
    const QColor darkButton = filled->grab().toImage().pixelColor(filled->width() / 2, 3);

    applyTheme(*app, Brightness::light);
    EXPECT_EQ(wb::wb(), WbColors::light());
    EXPECT_EQ(field->palette().color(QPalette::Base), WbColors::light().surface);
    EXPECT_EQ(spy.count(), 2);
    // The filled button is violet in both themes.
    const QColor lightButton = filled->grab().toImage().pixelColor(filled->width() / 2, 3);
    // Only the low 24 bits are compared, so the grabbed pixel's alpha plays no part.
    EXPECT_EQ(lightButton.rgb() & 0xFFFFFF, kPrimaryViolet & 0xFFFFFF);
    EXPECT_EQ(darkButton.rgb() & 0xFFFFFF, kPrimaryViolet & 0xFFFFFF);
    // The application's style sheet is global, and leaving it set would restyle widgets in later
    // tests.
    app->setStyleSheet(QString());
}

TEST(ThemeTest, ADangerTextButtonTakesTheDangerColour)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    QWidget window;
    auto* plain = new QPushButton(QStringLiteral("Copy"), &window);
    plain->setProperty("kind", QStringLiteral("text"));
    auto* danger = new QPushButton(QStringLiteral("Delete"), &window);
    danger->setProperty("kind", QStringLiteral("text"));
    danger->setProperty("tone", QStringLiteral("danger"));
    window.show();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyTheme(*app, brightness);
        const WbColors& c = brightness == Brightness::light ? WbColors::light() : WbColors::dark();
        EXPECT_EQ(danger->palette().color(QPalette::ButtonText), c.danger);
        // Only a text button that also has tone "danger" changes colour; one without it keeps
        // accentText in both schemes.
        EXPECT_EQ(plain->palette().color(QPalette::ButtonText), c.accentText) << "other text buttons keep theirs";
    }
    app->setStyleSheet(QString());
}

TEST(ThemeTest, BundledFontsRegister)
{
    EXPECT_TRUE(registerFonts());
    // A second registration must also report success, so callers may register more than once.
    EXPECT_TRUE(registerFonts());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Manrope")));
    // The wordmark asks for "Fraunces" and gets the bundled face, upright and italic.
    for (bool italic : {false, true}) {
        QFont f(kBrandFontFamily);
        f.setWeight(QFont::Medium);
        f.setItalic(italic);
        // QFontInfo reports the face actually matched, not the one asked for, so this checks what
        // rendering would use.
        const QFontInfo info(f);
        // Only the start of the resolved family name is required.
        EXPECT_TRUE(info.family().startsWith(QStringLiteral("Fraunces"))) << info.family().toStdString();
        EXPECT_EQ(info.italic(), italic);
    }
}

} // namespace theme_test

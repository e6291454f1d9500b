/*
 * Builds the application's theme for a brightness and installs it on the application. buildTheme
 * picks the light or dark colour set and derives a palette, a font and a style sheet from it; the
 * sheet comes from a template whose @tokens are swapped for CSS colour strings. applyTheme loads
 * the bundled fonts and resources first, installs the proxy style and the event filter on its
 * first call only, then stores the colours in the shared globals. It then sets font, palette and
 * style sheet, and finally emits the theme-changed signal so listeners read the new state.
 */
#include "ui/style/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QProxyStyle>
#include <QToolButton>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

// Q_INIT_RESOURCE has to be expanded at global scope, outside any namespace, so the resource
// registration sits in this free function and registerFonts calls it.
static void initAssets()
{
    Q_INIT_RESOURCE(wb_assets);
}

namespace wb {

// Shared with code elsewhere; applyTheme overwrites both before emitting the change signal, so a
// listener that reads them sees the new set.
extern WbColors g_currentColors;
extern Brightness g_currentBrightness;

namespace {

// Opaque colours become "#rrggbb"; any other alpha becomes rgba() with alpha as an integer 0–255,
// e.g. red at alpha 128 gives "rgba(255, 0, 0, 128)".
QString css(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Keeps the red, green and blue of `rgb` and replaces its alpha with `opacity` (0.0–1.0), whatever
// alpha `rgb` carried.
QColor withAlpha(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// Stock widgets get the product's look from here; custom-painted controls read wb() instead.
const char* kStyleTemplate = R"(
QDialog { background-color: @surface; }
QToolTip { background-color: @ink; color: @white; border: none; border-radius: 8px; padding: 4px 8px; font-size: 12px; }

QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QComboBox {
  background-color: @surface; color: @text; border: 1px solid @borderStrong; border-radius: 12px; padding: 13px;
  selection-background-color: @accentBg; selection-color: @accentText;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus,
QComboBox:focus { border: 2px solid @accent; padding: 12px; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"] { border-color: @danger; }
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus {
  border: 2px solid @danger; padding: 12px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: @textMuted; border-color: @border; }

QComboBox { padding-right: 38px; combobox-popup: 0; }
QComboBox:focus { padding-right: 37px; }
QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: center right; width: 38px; border: none; }
QComboBox::down-arrow { image: url(:/icons/chevron-@mode.svg); width: 14px; height: 14px; }
QComboBox QAbstractItemView { background-color: @surface; color: @text; border: 1px solid @border; padding: 4px;
  outline: 0; selection-background-color: @hover; selection-color: @text; }
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 10px; }

QPushButton { background-color: @surface; color: @text; border: 1px solid @borderStrong; border-radius: 12px;
  padding: 13px 15px; font-size: 14px; font-weight: 600; }
QPushButton:hover { background-color: @hover; }
QPushButton:pressed { background-color: @accentBg; }
QPushButton:focus { border: 2px solid @accent; padding: 12px 14px; }
QPushButton:disabled { color: @textMuted; border-color: @border; background-color: @surface; }
QPushButton[kind="filled"] { background-color: @primary; color: @white; border: 1px solid @primary; }
QPushButton[kind="filled"]:hover { background-color: @primaryHover; border-color: @primaryHover; }
QPushButton[kind="filled"]:pressed { background-color: @primaryHover; border-color: @primaryHover; }
QPushButton[kind="filled"]:focus { border: 2px solid @filledRing; padding: 12px 14px; }
QPushButton[kind="filled"]:disabled { background-color: @filledDisabled; border-color: transparent; color: @filledDisabledText; }
QPushButton[kind="text"] { background-color: transparent; color: @accentText; border: 1px solid transparent; padding: 9px 11px; }
QPushButton[kind="text"]:hover, QPushButton[kind="text"]:pressed { background-color: @accentBg; }
QPushButton[kind="text"]:focus { border: 2px solid @accent; padding: 8px 10px; }
QPushButton[kind="text"]:disabled { color: @textMuted; background-color: transparent; }
QPushButton[kind="text"][tone="danger"] { color: @danger; }
QPushButton[kind="text"][tone="danger"]:hover, QPushButton[kind="text"][tone="danger"]:pressed { background-color: @dangerBg; }

QToolButton { background-color: transparent; color: @textMuted; border: 1px solid transparent; border-radius: 10px; padding: 6px; }
QToolButton:hover, QToolButton:pressed { background-color: @accentBg; color: @accentText; }
QToolButton:focus { border: 2px solid @accent; padding: 5px; }

QCheckBox, QRadioButton { color: @text; spacing: 10px; }
QCheckBox:disabled, QRadioButton:disabled { color: @textMuted; }
QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid @textMuted; border-radius: 5px; background-color: @surface; }
QCheckBox::indicator:hover { border-color: @accent; }
QCheckBox:focus::indicator { border-color: @accent; }
QCheckBox::indicator:checked { background-color: @primary; border-color: @primary; image: url(:/icons/check.svg); }
QCheckBox:focus::indicator:checked { border-color: @filledRing; }
QCheckBox::indicator:disabled { border-color: @border; }

QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { background: transparent; color: @textMuted; font-weight: 700; border: none;
  border-bottom: 1px solid @border; padding: 10px 16px 11px 16px; margin: 0; }
QTabBar::tab:hover:!selected { color: @text; background-color: @hover; }
QTabBar::tab:selected { color: @accentText; border-bottom: 2px solid @accent; padding-bottom: 10px; }
QTabWidget::pane { border: none; border-top: 1px solid @border; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background-color: @borderStrong; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background-color: @borderStrong; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QMenu { background-color: @surface; color: @text; border: 1px solid @border; border-radius: 12px; padding: 6px;
  font-size: 14px; }
QMenu::item { padding: 8px 16px; border-radius: 8px; background-color: transparent; }
QMenu::item:selected { background-color: @hover; }
QMenu::item:disabled { color: @textMuted; }
QMenu::separator { height: 1px; background-color: @border; margin: 4px 8px; }

QListView, QListWidget, QTreeView, QTreeWidget, QTableView, QTableWidget {
  background-color: @surface; color: @text; border: 1px solid @border; border-radius: 12px; padding: 4px; outline: 0; }
QListView::item, QListWidget::item { padding: 10px 12px; border-radius: 12px; }
QListView::item:hover, QListWidget::item:hover { background-color: @hover; }
QListView::item:selected, QListWidget::item:selected { background-color: @accentBg; color: @accentText; }
QHeaderView::section { background-color: @surface; color: @textMuted; border: none; border-bottom: 1px solid @border;
  padding: 8px 12px; font-weight: 600; }

QFrame[frameShape="4"] { border: none; background-color: @border; min-height: 1px; max-height: 1px; }
QFrame[frameShape="5"] { border: none; background-color: @border; min-width: 1px; max-width: 1px; }

QProgressBar { background-color: @accentBg; border: none; border-radius: 3px; min-height: 6px; max-height: 6px;
  qproperty-textVisible: false; }
QProgressBar::chunk { background-color: @accent; border-radius: 3px; }
)";

// Every token of the colour set's slot table maps to its CSS value. Fixed tokens are added for the
// chevron icon's mode and for the filled button's disabled and focus colours. The list is sorted
// by name length, longest first, and each token is then replaced everywhere in the template.
QString styleSheetFor(const WbColors& c, Brightness brightness)
{
    QString sheet = QString::fromLatin1(kStyleTemplate);
    // Longer names first, so "@accentBg" is not taken for "@accent" followed by "Bg".
    std::vector<std::pair<QString, QString>> tokens;
    // `member` is a pointer to a QColor member of WbColors, so `c.*member` reads that slot from
    // this colour set.
    for (const auto& [name, member] : WbColors::slotTable())
        tokens.emplace_back(QLatin1Char('@') + QLatin1String(name), css(c.*member));
    // Picks between ":/icons/chevron-dark.svg" and ":/icons/chevron-light.svg" in the combo box
    // rule.
    tokens.emplace_back(QStringLiteral("@mode"),
                        brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    // White at 70 % opacity, the same in both brightness sets.
    tokens.emplace_back(QStringLiteral("@filledDisabledText"), css(withAlpha(0xFFFFFFFF, 0.7)));
    // The primary violet at half opacity, also independent of the colour set passed in.
    tokens.emplace_back(QStringLiteral("@filledDisabled"), css(withAlpha(kPrimaryViolet, 0.5)));
    // On the violet fill an accent ring would vanish in the light set, where accent is the fill colour.
    tokens.emplace_back(QStringLiteral("@filledRing"), css(brightness == Brightness::dark ? c.accent : c.text));
    // Equal-length names keep no particular order, which is harmless: two distinct names of the
    // same length cannot be prefixes of each other. Example: "@filledDisabledText" (19 characters)
    // is replaced before "@filledDisabled" (15), which is replaced before "@filledRing" (11).
    std::sort(tokens.begin(), tokens.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // The replacement values are "#…", "rgba(…)", "dark" or "light" and hold no '@', so a
    // replacement can never form a new token for a later pass.
    for (const auto& [token, value] : tokens)
        sheet.replace(token, value);
    return sheet;
}

// Fills the Active, Inactive and Disabled groups with the same roles. Only the Disabled group
// differs: its text roles use textMuted and its Highlight uses border. Highlight takes the fixed
// primary violet rather than a colour from the set.
QPalette paletteFor(const WbColors& c)
{
    QPalette p;
    const QColor primary = QColor::fromRgba(kPrimaryViolet);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, c.bg);
        p.setColor(group, QPalette::WindowText, disabled ? c.textMuted : c.text);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.hover);
        p.setColor(group, QPalette::Text, disabled ? c.textMuted : c.text);
        p.setColor(group, QPalette::PlaceholderText, c.textMuted);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, disabled ? c.textMuted : c.text);
        p.setColor(group, QPalette::BrightText, c.white);
        p.setColor(group, QPalette::Highlight, disabled ? c.border : primary);
        p.setColor(group, QPalette::HighlightedText, c.white);
        p.setColor(group, QPalette::ToolTipBase, c.ink);
        p.setColor(group, QPalette::ToolTipText, c.white);
        p.setColor(group, QPalette::Link, c.accentText);
        p.setColor(group, QPalette::LinkVisited, c.accentText);
        p.setColor(group, QPalette::Light, c.surface);
        p.setColor(group, QPalette::Midlight, c.border);
        p.setColor(group, QPalette::Mid, c.borderStrong);
        p.setColor(group, QPalette::Dark, c.borderStrong);
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

// Fusion underneath the style sheet, with the product's tooltip delay.
class WbStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the Fusion style created here; every hint and primitive not
    // overridden below goes to Fusion.
    WbStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Tooltips appear after 400 ms of hovering, for every widget.
        if (hint == SH_ToolTip_WakeUpDelay)
            return 400;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Buttons draw their focus ring through the style sheet; Fusion's dotted frame around the label would
        // make a second, inner ring.
        if (element == PE_FrameFocusRect &&
            (qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget)))
            return;
        // Every other primitive, including focus rects of widgets other than push and tool
        // buttons, is drawn by Fusion.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Adjustments the style sheet cannot make by itself.
class ThemeFixups : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees the events of every object. It acts only on Polish
    // and StyleChange of widgets and never consumes an event: the base call returns false, so the
    // widget still gets it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Example: a QMenu being polished gets a translucent background; a QListView being
        // polished also has its rows laid out again once the event loop runs.
        const QEvent::Type type = event->type();
        // Polish covers a widget's first styling; StyleChange covers a later style sheet swap by
        // applyTheme.
        if ((type == QEvent::Polish || type == QEvent::StyleChange) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // Rounded pop-ups need a see-through window behind their corners.
            const bool tip = w->inherits("QTipLabel");
            // The attribute is set only when it is missing, so repeated Polish and StyleChange
            // events leave a widget that already has it untouched.
            if ((qobject_cast<QMenu*>(w) || tip) && !w->testAttribute(Qt::WA_TranslucentBackground))
                w->setAttribute(Qt::WA_TranslucentBackground);
            // A view that laid out its rows before it was styled (or under the previous theme) keeps the old
            // row heights; lay it out again once the style sheet's row padding applies.
            if (auto* view = qobject_cast<QAbstractItemView*>(w))
                QTimer::singleShot(0, view, [view] { view->doItemsLayout(); });
        }
        // The base filter returns false, so the event always reaches the widget.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Builds the theme without touching any global or application state; applyTheme is what installs
// it. The font is the interface family at 14 px with hinting off.
WbTheme buildTheme(Brightness brightness)
{
    WbTheme t;
    t.brightness = brightness;
    t.colors = brightness == Brightness::dark ? WbColors::dark() : WbColors::light();
    t.palette = paletteFor(t.colors);
    t.styleSheet = styleSheetFor(t.colors, brightness);
    t.font = QFont(kUiFontFamily);
    t.font.setPixelSize(14);
    t.font.setHintingPreference(QFont::PreferNoHinting);
    return t;
}

// Order matters here. Fonts and resources are registered first, because the style sheet refers to
// ":/icons/…" files and the font family must exist. The globals are written before the signal is
// emitted, so handlers read the new colours.
void applyTheme(QApplication& app, Brightness brightness)
{
    registerFonts();
    // Only the first call installs the style and the event filter; later calls, such as a
    // brightness switch, reuse them. The application owns the style it is given, and the filter is
    // parented to `app`.
    static bool styled = false;
    if (!styled) {
        styled = true;
        app.setStyle(new WbStyle);
        app.installEventFilter(new ThemeFixups(&app));
    }
    // Derived afresh on every call, even when the brightness is unchanged.
    const WbTheme theme = buildTheme(brightness);
    g_currentColors = theme.colors;
    g_currentBrightness = brightness;
    QApplication::setFont(theme.font);
    QApplication::setPalette(theme.palette);
    // Set after the palette; its StyleChange events reach ThemeFixups, which lays item views out
    // again under the new padding.
    app.setStyleSheet(theme.styleSheet);
    // Emitted last, once font, palette and sheet are all in place.
    Q_EMIT ThemeNotifier::instance()->changed(brightness);
}

// The lambda runs once per process, on the first call, as a function-local static; every later
// call returns its stored result. The result is false if any of the four font files failed to
// load, but the rest are still added and the substitutions still installed.
bool registerFonts()
{
    static const bool loaded = [] {
        initAssets();
        bool ok = true;
        auto add = [&](const char* file) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0)
                ok = false;
            // A failed file contributes no family names instead of querying an invalid id.
            return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        };
        add(":/fonts/Manrope-400.ttf");
        add(":/fonts/Manrope-700.ttf");
        // The single-weight Fraunces files name their family after the weight ("Fraunces Medium"); the
        // substitution lets the wordmark ask for plain "Fraunces".
        QStringList brand = add(":/fonts/Fraunces-500.woff") + add(":/fonts/Fraunces-500-italic.woff");
        // Both brand files normally report the same family, so it would otherwise appear twice in
        // the substitution list.
        brand.removeDuplicates();
        // The requested brand family is removed from its own substitute list, so it never names
        // itself as a fallback.
        brand.removeAll(kBrandFontFamily);
        // Manrope covers Latin and Cyrillic, Fraunces Latin only; the Noto families from the system fill in
        // the rest (Japanese and Chinese above all).
        QFont::insertSubstitutions(kUiFontFamily, {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK JP"),
                                                   QStringLiteral("Noto Sans CJK SC")});
        // Fallbacks are tried in list order: the families the loaded brand files report come
        // first, then the system serif and CJK families.
        QFont::insertSubstitutions(kBrandFontFamily, brand + QStringList{QStringLiteral("Noto Serif"),
                                                                         QStringLiteral("Noto Serif CJK JP"),
                                                                         QStringLiteral("Noto Sans CJK SC")});
        return ok;
    }();
    return loaded;
}

} // namespace wb

/*
 * Builds the preference row: a pill button that opens a menu of languages, and a three-segment
 * theme switch, both laid out by a WrapLayout. Choices flow out as languageChosen and modeChosen,
 * which PrefsControls passes to the PrefsNotifier. What the controls show flows back in through
 * showPrefs when the notifier reports a change, so the picker's text is set only from the
 * notifier. The switch draws its own outline, and each segment paints its share inside it,
 * rounding only the outer ends.
 */
#include "ui/controls/prefs_controls.h"

#include "ui/style/theme.h"
#include "l10n/l10n.h"
#include "l10n/l10n_context.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/wrap_layout.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace wb {

namespace {

// The same font sizes the picker in sizeHint and draws its text, so measuring and painting agree.
QFont pickerFont()
{
    return wbFont(14);
}

QFont segmentFont()
{
    return wbFont(14, QFont::Medium);
}

// An unknown code falls back to the code itself, so the picker still shows something.
QString languageName(const QString& code)
{
    for (const auto& [c, name] : languageNames()) {
        if (c == code)
            return name;
    }
    return code;
}

QString modeText(ThemeMode mode)
{
    const L10nContext& l = L10nContext::instance();
    switch (mode) {
    case ThemeMode::system:
        return l.t(QStringLiteral("prefs.theme.system"));
    case ThemeMode::light:
        return l.t(QStringLiteral("prefs.theme.light"));
    case ThemeMode::dark:
        return l.t(QStringLiteral("prefs.theme.dark"));
    }
    // Reached only for a value outside the three enumerators, giving an empty text.
    return {};
}

QIcon modeIcon(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return wbIcon(u"monitor");
    case ThemeMode::light:
        return wbIcon(u"sun");
    case ThemeMode::dark:
        return wbIcon(u"moon");
    }
    return {};
}

// This order is the order of the segments from left to right; the first and last get the rounded
// ends.
constexpr std::array<ThemeMode, 3> kModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};

} // namespace

// ---- LanguagePicker

LanguagePicker::LanguagePicker(QWidget* parent) : QAbstractButton(parent), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("prefsLanguagePicker"));
    m_menu->setObjectName(QStringLiteral("prefsLanguageMenu"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // One action per entry of languageNames, in its order, carrying the code as data and an object
    // name built from it.
    for (const auto& [code, name] : languageNames()) {
        QAction* action = m_menu->addAction(name);
        action->setData(code);
        action->setObjectName(QStringLiteral("prefsLanguage.") + code);
    }
    // The menu's choice is only reported; the language the picker shows changes only through
    // setLanguage.
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction* action) { Q_EMIT languageChosen(action->data().toString()); });
    connect(this, &QAbstractButton::clicked, this, &LanguagePicker::openMenu);
    followThemeAndLanguage(this, [this] { retranslate(); });
    retranslate();
    // The picker starts on the code "ru"; inside PrefsControls it is replaced at once by the
    // notifier's language.
    setLanguage(QStringLiteral("ru"));
}

void LanguagePicker::setLanguage(const QString& code)
{
    m_language = code;
    const QString name = languageName(code);
    setText(name);
    setAccessibleName(name);
    update();
}

void LanguagePicker::openMenu()
{
    // Marks the current language's action so the menu opens on it; if no action matches, none is
    // marked.
    for (QAction* action : m_menu->actions()) {
        if (action->data().toString() == m_language)
            m_menu->setActiveAction(action);
    }
    // The menu is at least as wide as the picker and opens 4 px below its bottom edge.
    m_menu->setMinimumWidth(width());
    m_menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

void LanguagePicker::retranslate()
{
    setToolTip(L10nContext::instance().t(QStringLiteral("prefs.language")));
    update();
}

QSize LanguagePicker::sizeHint() const
{
    const QFontMetricsF fm(pickerFont());
    qreal widest = 0;
    for (const auto& entry : languageNames())
        widest = std::max(widest, fm.horizontalAdvance(entry.second));
    // Sized to the widest name of all languages, not the one shown: with a widest name of 80.3 px
    // the width is 81 + 24 + 4 + 18 + 1 = 128.
    return {qCeil(widest) + 2 * kPaddingX + kChevronGap + kChevron + 1, kHeight};
}

void LanguagePicker::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 px outline falls on whole pixels; a radius of half the height
    // makes both ends round.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);
    p.fillPath(shape, underMouse() || isDown() ? c.hover : c.surface);
    // When showsFocusRing allows it, a 2 px accent line takes the place of the 1 px border.
    p.setPen(QPen(showsFocusRing(this) ? c.accent : c.border, showsFocusRing(this) ? 2 : 1));
    p.drawPath(shape);

    const QFont font = pickerFont();
    p.setFont(font);
    p.setPen(c.text);
    // The text area stops where the chevron's gap begins; the extra 1 on the elide width matches
    // the 1 added in sizeHint.
    const QRectF textRect(kPaddingX, 0, width() - 2 * kPaddingX - kChevronGap - kChevron, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textRect.width() + 1));
    // The chevron sits kPaddingX from the right edge and is centred vertically.
    const QRectF chevron(width() - kPaddingX - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron);
    paintIcon(p, wbIcon(u"chevron-down"), chevron, c.textMuted);
}

// ---- ThemeSegment

ThemeSegment::ThemeSegment(ThemeMode mode, bool compact, QWidget* parent)
    : QAbstractButton(parent), m_mode(mode), m_compact(compact)
{
    setObjectName(QStringLiteral("prefsThemeSegment.") + themeModeName(mode));
    setCheckable(true);
    setIcon(modeIcon(mode));
    setIconSize(QSize(kIcon, kIcon));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    followThemeAndLanguage(this, [this] { retranslate(); });
    retranslate();
}

void ThemeSegment::retranslate()
{
    const QString label = modeText(m_mode);
    setText(label);
    setAccessibleName(label);
    // Without its text the segment names itself in a tooltip.
    setToolTip(m_compact ? label : QString());
    // The new text changes the full form's width, so the layout must ask for the size hint again.
    updateGeometry();
    update();
}

QColor ThemeSegment::fillColor() const
{
    return isChecked() ? wb().accentBg : QColor(Qt::transparent);
}

QColor ThemeSegment::foregroundColor() const
{
    return isChecked() ? wb().accentText : wb().text;
}

QSize ThemeSegment::sizeHint() const
{
    int w = 2 * kPaddingX + kIcon;
    // Compact form: 12 + 16 + 12 = 40 px wide; the full form adds the gap, the text width rounded
    // up, and 1.
    if (showsText())
        w += kIconGap + qCeil(QFontMetricsF(segmentFont()).horizontalAdvance(text())) + 1;
    return {w, kHeight};
}

void ThemeSegment::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The segment's share of the switch's stadium, inside its 1 px outline.
    const QRectF full = QRectF(rect()).adjusted(0, 1, 0, -1);
    const qreal radius = height() / 2.0;
    QPainterPath shape;
    QRectF body = full;
    // The first segment starts after the switch's left outline, and the last one stops before its
    // right outline.
    if (m_first)
        body.setLeft(1);
    if (m_last)
        body.setRight(width() - 1);
    shape.addRect(body);
    if (m_first || m_last) {
        QPainterPath stadium;
        QRectF whole = body;
        // The stadium reaches a full diameter past the inner side, so the intersection rounds only
        // the outer end; its radius is one less because it lies inside the outline.
        if (m_first)
            whole.setRight(whole.right() + radius * 2);
        if (m_last)
            whole.setLeft(whole.left() - radius * 2);
        stadium.addRoundedRect(whole, radius - 1, radius - 1);
        shape = shape.intersected(stadium);
    }
    const QColor fg = foregroundColor();
    p.fillPath(shape, fillColor());
    // Hover and press tint the fill with the foreground colour, at 8% and 12%.
    if (underMouse() || isDown())
        p.fillPath(shape, withOpacity(fg, isDown() ? 0.12 : 0.08));
    // Every segment after the first draws the divider on its own left edge.
    if (!m_first) {
        p.setPen(QPen(c.borderStrong, 1));
        p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
    }
    if (showsFocusRing(this)) {
        p.setPen(QPen(c.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

    const QFont font = segmentFont();
    const qreal textWidth = showsText() ? QFontMetricsF(font).horizontalAdvance(text()) : 0;
    const qreal contentWidth = kIcon + (showsText() ? kIconGap + textWidth : 0);
    // Icon and text are centred as one block: compact at 40 px wide, x = (40 - 16) / 2 = 12.
    qreal x = (width() - contentWidth) / 2;
    paintIcon(p, icon(), QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), fg);
    if (showsText()) {
        x += kIcon + kIconGap;
        p.setFont(font);
        p.setPen(fg);
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

// ---- ThemeSwitch

ThemeSwitch::ThemeSwitch(bool compact, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("prefsThemeSwitch"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The segments sit flush, with no spacing, in kModes order; the switch's paintEvent draws the
    // outline around all of them.
    for (size_t i = 0; i < kModes.size(); ++i) {
        auto* segment = new ThemeSegment(kModes[i], compact, this);
        segment->setFirst(i == 0);
        segment->setLast(i + 1 == kModes.size());
        m_segments[i] = segment;
        row->addWidget(segment);
        const ThemeMode mode = kModes[i];
        // A click on the selected segment keeps it selected and asks for nothing.
        connect(segment, &QAbstractButton::clicked, this, [this, mode] {
            // Clicking a checked checkable button unchecks it, so setMode is called to put the
            // check back.
            if (mode == m_mode) {
                setMode(mode);
                return;
            }
            // setMode runs before the signal, so the switch already shows the new mode when
            // listeners hear of it.
            setMode(mode);
            Q_EMIT modeChosen(mode);
        });
    }
    // The segments follow theme changes themselves; this repaints the outline in its new colour.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { update(); });
    setMode(ThemeMode::system);
}

void ThemeSwitch::setMode(ThemeMode mode)
{
    m_mode = mode;
    // Checks the segment of that mode and clears the others.
    for (ThemeSegment* segment : m_segments)
        segment->setChecked(segment->mode() == mode);
}

ThemeSegment* ThemeSwitch::segment(ThemeMode mode) const
{
    for (ThemeSegment* segment : m_segments) {
        if (segment->mode() == mode)
            return segment;
    }
    // Returned when no segment has that mode.
    return nullptr;
}

void ThemeSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(wb().borderStrong, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// ---- PrefsControls

PrefsControls::PrefsControls(PrefsNotifier& prefs, bool compact, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_compact(compact),
      m_layout(new WrapLayout(kSpacing, kRunSpacing, Qt::AlignHCenter, this)), m_picker(new LanguagePicker(this)),
      m_switch(new ThemeSwitch(compact, this))
{
    setObjectName(QStringLiteral("prefsControls"));
    // Height-for-width lets the parent layout give more height when the row wraps onto a second
    // line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layout->addWidget(m_picker);
    m_layout->addWidget(m_switch);
    // The controls never change Prefs themselves; they ask the notifier, and show what it reports
    // through showPrefs.
    connect(m_picker, &LanguagePicker::languageChosen, this,
            [this](const QString& code) { m_prefs.setLanguage(code); });
    connect(m_switch, &ThemeSwitch::modeChosen, this, [this](ThemeMode mode) { m_prefs.setThemeMode(mode); });
    connect(&m_prefs, &PrefsNotifier::changed, this, [this](const Prefs&, const Prefs& now) { showPrefs(now); });
    // Shows the current value at once, replacing the starting state of the picker and the switch.
    showPrefs(m_prefs.value());
}

void PrefsControls::showPrefs(const Prefs& prefs)
{
    // Neither call emits languageChosen or modeChosen, so showing a value never writes it back.
    m_picker->setLanguage(prefs.language);
    m_switch->setMode(prefs.themeMode);
}

int PrefsControls::lineCount() const
{
    // Counted for the width the widget has now.
    return m_layout->lineCount(width());
}

int PrefsControls::heightForWidth(int width) const
{
    return m_layout->heightForWidth(width);
}

} // namespace wb

/*
 * Registers snapshots of the shared small controls, each as a builder that lays out a page of
 * widgets and a renderer that shows the page, lets events run, forces hover and animation states
 * and grabs it into an image. Builders tag widgets with the dynamic properties hoverMe and
 * phaseMs, or with object names, and the matching renderer finds them again with findChildren or
 * findChild, so a builder and its renderer must stay paired. Menus and tooltips are separate
 * windows: they are grabbed on their own and painted onto the page image where they would open.
 * Every renderer here hides the page before returning.
 */
#include "controls_snapshots.h"

#include "snapshot_registry.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "state/prefs.h"
#include "ui/board/color_menu_item.h"
#include "ui/controls/live_dot.h"
#include "ui/controls/prefs_controls.h"
#include "ui/controls/task_state_badges.h"
#include "ui/controls/wb_filter_chip.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/style/wb_paint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wb::snapshot {

namespace controls_snapshots {

// Processes events in slices of up to 10 ms for the whole period, 50 ms by default, so layouts,
// timers and queued paints can run; unlike a wait on a condition it always takes the full time.
void settle(int ms = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Looks the key up in the current localization context, so text follows the language active when
// the page is built.
QString tr(const char* key)
{
    return L10nContext::instance().t(QString::fromLatin1(key));
}

// Each page gets 16 px margins and fills its background so the grab is opaque; the new widget
// takes over the layout.
QWidget* page(QLayout* layout)
{
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    layout->setContentsMargins(16, 16, 16, 16);
    w->setLayout(layout);
    return w;
}

QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    // The theme colour is read when the caption is built, so a theme change afterwards does not
    // restyle it.
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(wb().textMuted.name()));
    return l;
}

// Delivers an enter and a mouse move at the widget's centre straight to the widget with sendEvent,
// without moving the real cursor, so whatever hover handling those events drive runs before the
// call returns.
void hover(QWidget* w)
{
    const QPoint pos = w->rect().center();
    QEnterEvent enter(pos, w->mapToGlobal(pos), w->mapToGlobal(pos));
    QCoreApplication::sendEvent(w, &enter);
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// A notifier on an empty backend, owned by owner so it is deleted with the page; language and
// theme are copied from the current context so the controls show the active choices rather than
// defaults.
PrefsNotifier* notifierFor(QObject* owner)
{
    auto* prefs = new PrefsNotifier(PrefsStore(PrefsBackend::empty()), owner);
    prefs->setLanguage(L10nContext::instance().language());
    prefs->setThemeMode(currentBrightness() == Brightness::dark ? ThemeMode::dark : ThemeMode::light);
    return prefs;
}

QWidget* buildPrefsControls()
{
    auto* col = new QVBoxLayout;
    col->setSpacing(10);
    auto* w = page(col);
    PrefsNotifier* prefs = notifierFor(w);
    col->addWidget(caption(QStringLiteral("full")));
    col->addWidget(new PrefsControls(*prefs, false));
    col->addWidget(caption(QStringLiteral("full, narrow (wraps)")));
    auto* narrow = new PrefsControls(*prefs, false);
    // The theme switch's preferred width plus 20 px is too narrow for the full form, forcing it to
    // wrap; the height comes from heightForWidth so the wrapped rows fit inside the fixed size.
    narrow->setFixedWidth(narrow->themeSwitch()->sizeHint().width() + 20);
    narrow->setFixedHeight(narrow->heightForWidth(narrow->width()));
    col->addWidget(narrow, 0, Qt::AlignLeft);
    col->addWidget(caption(QStringLiteral("compact")));
    col->addWidget(new PrefsControls(*prefs, true));
    col->addSpacing(230); // room for the open menu
    return w;
}

QImage renderPrefsControls(QWidget* w)
{
    // Widened to at least 460 px after sizing to content.
    w->adjustSize();
    w->resize(std::max(w->width(), 460), w->height());
    w->show();
    settle();
    QImage image = w->grab().toImage();
    QPainter painter(&image);
    auto controls = w->findChildren<PrefsControls*>();
    // The three matched controls are those built by buildPrefsControls, in layout order; with
    // fewer found, the plain grab is returned without overlays.
    if (controls.size() >= 3) {
        // The compact form's tooltip on the light segment, and the full form's open language menu.
        LanguagePicker* picker = controls[2]->languagePicker();
        QMenu* menu = picker->menu();
        picker->openMenu();
        settle();
        // 4 px below the picker in page coordinates. Drawing onto the grabbed image never enlarges
        // it, so popup parts past its edges are clipped, which is why the builder leaves extra
        // space at the bottom.
        const QPoint at = picker->mapTo(w, QPoint(0, picker->height() + 4));
        painter.drawImage(at, menu->grab().toImage());
        menu->hide();

        ThemeSegment* seg = controls[2]->themeSwitch()->segment(ThemeMode::light);
        const QPoint tipAt = seg->mapTo(w, QPoint(0, seg->height() + 6));
        QToolTip::showText(w->mapToGlobal(tipAt), seg->toolTip(), seg);
        settle();
        // The tooltip is its own top-level window of the Qt class QTipLabel, found by class name;
        // if none is visible, nothing is drawn.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible())
                painter.drawImage(tipAt, top->grab().toImage());
        }
        QToolTip::hideText();
    }
    painter.end();
    w->hide();
    return image;
}

// Two rows, resting and hovered, each with three kinds of five icons, so 15 buttons per row with
// 12 px between kinds; hoverMe marks the buttons the renderer hovers.
QWidget* buildIconButtons()
{
    auto* grid = new QVBoxLayout;
    grid->setSpacing(12);
    auto* w = page(grid);
    const struct
    {
        const char* name;
        bool primary;
        bool danger;
    } kinds[] = {{"plain", false, false}, {"danger", false, true}, {"primary", true, false}};
    for (bool hovered : {false, true}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(caption(hovered ? QStringLiteral("hovered") : QStringLiteral("resting")));
        for (const auto& k : kinds) {
            for (const auto& [icon, size] :
                 {std::pair{u"play", 17}, {u"pause", 17}, {u"copy", 15}, {u"archive", 16}, {u"trash", 17}}) {
                auto* b = new WbIconButton(wbIcon(icon), QString::fromLatin1(k.name));
                b->setPrimary(k.primary);
                b->setDanger(k.danger);
                b->setIconPixelSize(size);
                b->setProperty("hoverMe", hovered);
                row->addWidget(b);
            }
            row->addSpacing(12);
        }
        row->addStretch();
        grid->addLayout(row);
    }
    return w;
}

// Hovered buttons get synthetic hover events, then their look animation jumps to its end so the
// grab shows the finished look rather than a transition; chip animations are finished the same
// way. The second settle lets the resulting repaints happen before the grab.
QImage renderHovered(QWidget* w)
{
    w->adjustSize();
    w->show();
    settle();
    for (auto* b : w->findChildren<WbIconButton*>()) {
        if (b->property("hoverMe").toBool()) {
            hover(b);
            b->lookAnimation()->setCurrentTime(b->lookAnimation()->duration());
        }
    }
    for (auto* c : w->findChildren<WbFilterChip*>())
        c->lookAnimation()->setCurrentTime(c->lookAnimation()->duration());
    settle();
    QImage image = w->grab().toImage();
    w->hide();
    return image;
}

// The first row holds an uppercase header label, an "all" chip, two selected removable chips with
// coloured dots and a drop-down chip; the second row holds chips with no tap handler, selected
// chips with and without the remove mark, and one chip marked for hover.
QWidget* buildFilterChips()
{
    auto* col = new QVBoxLayout;
    col->setSpacing(10);
    auto* w = page(col);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* label = new QLabel(tr("filter.employers").toUpper());
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 0.6px;")
                             .arg(wb().textMuted.name()));
    row->addWidget(label);
    row->addSpacing(8);
    auto* all = new WbFilterChip(translated("filter.all"));
    all->setOnTap([] {});
    row->addWidget(all);
    // Names are UTF-8 byte strings decoded with fromUtf8 so the Cyrillic label survives; colours
    // are plain hex strings read as Latin-1.
    for (const auto& [name, colour] : {std::pair{"Acme Corp", "#13A1C9"}, {"Северный ветер", "#E0457B"}}) {
        auto* c = new WbFilterChip(QString::fromUtf8(name));
        c->setSelected(true);
        c->setRemovable(true);
        c->setDotColor(hexColor(QString::fromLatin1(colour)));
        c->setOnTap([] {});
        row->addWidget(c);
    }
    auto* add = new WbFilterChip(translated("filter.add"));
    add->setDropDown(true);
    add->setOnTap([] {});
    row->addWidget(add);
    row->addStretch();
    col->addLayout(row);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(6);
    auto* allOff = new WbFilterChip(translated("filter.all"));
    row2->addWidget(allOff);
    auto* sel = new WbFilterChip(QStringLiteral("WEB · Website"));
    sel->setSelected(true);
    row2->addWidget(sel);
    auto* selRem = new WbFilterChip(QStringLiteral("WEB · Website"));
    selRem->setSelected(true);
    selRem->setRemovable(true);
    row2->addWidget(selRem);
    auto* hovered = new WbFilterChip(QStringLiteral("hover"));
    hovered->setOnTap([] {});
    hovered->setProperty("hoverMe", true);
    row2->addWidget(hovered);
    row2->addStretch();
    col->addLayout(row2);
    return w;
}

// Hover is forced here by setting WA_UnderMouse instead of sending events, after finishing every
// chip's animation; the settle afterwards lets the chips repaint with that attribute.
QImage renderFilterChips(QWidget* w)
{
    w->adjustSize();
    w->show();
    settle();
    for (auto* c : w->findChildren<WbFilterChip*>()) {
        c->lookAnimation()->setCurrentTime(c->lookAnimation()->duration());
        if (c->property("hoverMe").toBool())
            c->setAttribute(Qt::WA_UnderMouse, true);
    }
    settle();
    QImage image = w->grab().toImage();
    w->hide();
    return image;
}

// Five dots on the page background at phases 0 to 1200 ms and three on a strip filled with the
// theme ink colour; the renderer reads each dot's phaseMs.
QWidget* buildLiveDots()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* w = page(row);
    for (int ms : {0, 200, 400, 800, 1200}) {
        auto* d = new LiveDot;
        d->setProperty("phaseMs", ms);
        row->addWidget(d);
    }
    // On the header timer's ink.
    auto* ink = new QWidget;
    ink->setAutoFillBackground(true);
    QPalette pal = ink->palette();
    pal.setColor(QPalette::Window, wb().ink);
    ink->setPalette(pal);
    auto* inner = new QHBoxLayout(ink);
    inner->setContentsMargins(10, 6, 10, 6);
    inner->setSpacing(10);
    for (int ms : {0, 400, 800}) {
        auto* d = new LiveDot;
        d->setProperty("phaseMs", ms);
        inner->addWidget(d);
    }
    row->addWidget(ink);
    row->addStretch();
    return w;
}

QImage renderLiveDots(QWidget* w)
{
    w->adjustSize();
    w->show();
    settle();
    // The dots share one pulse: each is drawn at its own moment of it, over the strip grabbed at that moment.
    LivePulse& pulse = LivePulse::instance();
    // Paused so the shared pulse does not advance between the per-dot grabs; it is resumed after
    // all are drawn.
    pulse.pause();
    QImage image = w->grab().toImage();
    QPainter painter(&image);
    for (auto* d : w->findChildren<LiveDot*>()) {
        pulse.setCurrentTime(d->property("phaseMs").toInt());
        // mapTo gives page coordinates even for dots nested in the ink strip; a dot with phaseMs
        // 400 is painted as the pulse looks 400 ms in.
        const QRect area(d->mapTo(w, QPoint()), d->size());
        painter.drawPixmap(area.topLeft(), w->grab(area));
    }
    painter.end();
    pulse.resume();
    w->hide();
    return image;
}

// An anchor chip with 190 px left free below it for the menu image. The menu is parented to the
// page, so findChild reaches it and it is deleted with the page. The items mix scripts and include
// a name too long for the menu; the page is at least 340 px wide.
QWidget* buildColorMenu()
{
    auto* col = new QVBoxLayout;
    auto* w = page(col);
    auto* anchor = new WbFilterChip(translated("filter.add"));
    anchor->setDropDown(true);
    anchor->setObjectName(QStringLiteral("menuAnchor"));
    col->addWidget(anchor, 0, Qt::AlignLeft);
    col->addSpacing(190);
    auto* menu = new QMenu(w);
    menu->setObjectName(QStringLiteral("colorMenu"));
    colorMenuItem(menu, QStringLiteral("a"), hexColor(QStringLiteral("#13A1C9")), QStringLiteral("Acme Corp"));
    colorMenuItem(menu, QStringLiteral("b"), hexColor(QStringLiteral("#E0457B")), QStringLiteral("Северный ветер"));
    colorMenuItem(menu, QStringLiteral("c"), hexColor(QStringLiteral("#F5A524")), QStringLiteral("株式会社サクラ"));
    colorMenuItem(menu, QStringLiteral("d"), hexColor(QStringLiteral("#6A48F0")),
                  QStringLiteral("A client with a very long name that does not fit into the menu"));
    w->setMinimumWidth(340);
    return w;
}

QImage renderColorMenu(QWidget* w)
{
    w->adjustSize();
    w->show();
    settle();
    QImage image = w->grab().toImage();
    QPainter painter(&image);
    auto* anchor = w->findChild<QWidget*>(QStringLiteral("menuAnchor"));
    auto* menu = w->findChild<QMenu*>(QStringLiteral("colorMenu"));
    if (anchor && menu) {
        // The menu opens 4 px below the anchor and is painted onto the page image at the same
        // point.
        const QPoint at = anchor->mapTo(w, QPoint(0, anchor->height() + 4));
        menu->popup(w->mapToGlobal(at));
        settle();
        // value(1) yields null when fewer than two such rows exist, skipping the forced hover;
        // otherwise the second row is drawn as under the mouse.
        if (auto* row = menu->findChildren<QWidget*>(QStringLiteral("colorMenuRow")).value(1))
            row->setAttribute(Qt::WA_UnderMouse, true);
        settle();
        painter.drawImage(at, menu->grab().toImage());
        menu->hide();
    }
    painter.end();
    w->hide();
    return image;
}

// The task values set only a uuid and the paid or rejected fields; the three combinations are
// shown at natural width, then the both-set case at a fixed 200 px with the height from
// heightForWidth so the wrapped rows fit.
QWidget* buildBadges()
{
    auto* col = new QVBoxLayout;
    col->setSpacing(10);
    auto* w = page(col);
    auto task = [](bool paid, bool rejected) {
        Task t;
        t.uuid = QStringLiteral("t");
        if (paid)
            t.paidAt = Instant::parse(QStringLiteral("2024-03-01T10:00:00Z"));
        if (rejected) {
            t.rejectedAt = Instant::parse(QStringLiteral("2024-03-02T10:00:00Z"));
            t.rejectComment = QStringLiteral("Not what we agreed");
        }
        return t;
    };
    col->addWidget(new TaskStateBadges(task(true, false)));
    col->addWidget(new TaskStateBadges(task(false, true)));
    col->addWidget(new TaskStateBadges(task(true, true)));
    // As narrow as a card's content can get: the row wraps.
    auto* narrow = new TaskStateBadges(task(true, true));
    narrow->setFixedWidth(200);
    narrow->setFixedHeight(narrow->heightForWidth(200));
    col->addWidget(caption(QStringLiteral("200 px")));
    col->addWidget(narrow);
    w->setMinimumWidth(320);
    return w;
}

} // namespace controls_snapshots

// Adds the six control snapshots in this order; the badges entry passes an empty renderer.
void registerControlSnapshots()
{
    using namespace controls_snapshots;
    add({QStringLiteral("prefs_controls"), buildPrefsControls, renderPrefsControls});
    add({QStringLiteral("icon_buttons"), buildIconButtons, renderHovered});
    add({QStringLiteral("filter_chips"), buildFilterChips, renderFilterChips});
    add({QStringLiteral("live_dot"), buildLiveDots, renderLiveDots});
    add({QStringLiteral("color_menu_item"), buildColorMenu, renderColorMenu});
    add({QStringLiteral("task_state_badges"), buildBadges, {}});
}

} // namespace wb::snapshot

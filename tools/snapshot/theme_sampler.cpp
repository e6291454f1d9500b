/*
 * Builds a page of stock Qt controls drawn in the app's style and turns it into a single image.
 * Some widgets get object names so that the renderer can find them again: the field to focus, the
 * menu anchor and its menu, and the tooltip anchor. renderThemeSampler shows and focuses the page
 * and grabs it. It then opens the menu and the tooltip, which are separate windows, grabs each one
 * and paints it onto the image below its anchor. Finally it hides the page, so a sampler can be
 * rendered again later.
 */
#include "theme_sampler.h"

#include "ui/style/brand.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace wb::snapshot {

namespace {

// A null `kind` sets no "kind" property at all, rather than an empty one.
QPushButton* button(const QString& text, const char* kind, bool enabled = true)
{
    auto* b = new QPushButton(text);
    if (kind)
        b->setProperty("kind", QString::fromLatin1(kind));
    b->setEnabled(enabled);
    return b;
}

QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setWeight(QFont::Bold);
    l->setFont(f);
    return l;
}

// The trailing stretch keeps the widgets packed to the left at any page width.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    auto* r = new QHBoxLayout;
    r->setSpacing(12);
    for (QWidget* w : widgets)
        r->addWidget(w);
    r->addStretch(1);
    return r;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// Ten rounds of events, without waiting, so that show, focus and pop-ups have been laid out and
// painted.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

} // namespace

QWidget* buildThemeSampler()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("themeSampler"));
    // Without an auto-filled background the grab would not include the palette's window colour
    // behind the controls.
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);

    col->addWidget(new BrandLogo(32, 24));
    col->addWidget(divider());

    col->addWidget(caption(QStringLiteral("Buttons")));
    auto* focusedFilled = button(QStringLiteral("Save"), "filled");
    focusedFilled->setObjectName(QStringLiteral("focusedFilled"));
    col->addLayout(row({button(QStringLiteral("Start timer"), "filled"), focusedFilled,
                        button(QStringLiteral("Disabled"), "filled", false)}));
    col->addLayout(
        row({button(QStringLiteral("Cancel"), nullptr), button(QStringLiteral("Disabled"), nullptr, false),
             button(QStringLiteral("Text button"), "text"), button(QStringLiteral("Disabled"), "text", false)}));
    auto* icon = new QToolButton;
    icon->setText(QStringLiteral("✕"));
    col->addLayout(row({icon}));

    col->addWidget(caption(QStringLiteral("Text fields")));
    auto* plain = new QLineEdit;
    plain->setPlaceholderText(QStringLiteral("Task title"));
    plain->setMinimumWidth(220);
    // Mixes Latin, Cyrillic and Japanese text in one field.
    auto* focused = new QLineEdit(QStringLiteral("Focused — Задача 日本語"));
    // The renderer looks up this name to give the field keyboard focus.
    focused->setObjectName(QStringLiteral("focusedField"));
    focused->setMinimumWidth(260);
    auto* error = new QLineEdit(QStringLiteral("Bad value"));
    error->setProperty("error", true);
    error->setMinimumWidth(140);
    col->addLayout(row({plain, focused, error}));

    col->addWidget(caption(QStringLiteral("Combo box and check boxes")));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Acme Inc."), QStringLiteral("Globex"), QStringLiteral("Initech")});
    combo->setMinimumWidth(200);
    auto* on = new QCheckBox(QStringLiteral("Billable"));
    on->setChecked(true);
    auto* off = new QCheckBox(QStringLiteral("Archived"));
    auto* disabled = new QCheckBox(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    col->addLayout(row({combo, on, off, disabled}));

    col->addWidget(caption(QStringLiteral("Tab bar")));
    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Board"));
    tabs->addTab(QStringLiteral("Reports"));
    tabs->addTab(QStringLiteral("Documents"));
    tabs->setExpanding(false);
    col->addLayout(row({tabs}));

    col->addWidget(caption(QStringLiteral("List and progress")));
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("Design review"), QStringLiteral("Invoice March"), QStringLiteral("Sync fixes"),
                    QStringLiteral("Onboarding"), QStringLiteral("Retrospective"), QStringLiteral("Roadmap")});
    // Row 1 is selected, so the list shows a selected item.
    list->setCurrentRow(1);
    list->setFixedSize(260, 170);
    auto* progressCol = new QWidget;
    auto* pc = new QVBoxLayout(progressCol);
    pc->setContentsMargins(0, 0, 0, 0);
    auto* progress = new QProgressBar;
    progress->setRange(0, 100);
    // Shows 62 on a range of 0 to 100.
    progress->setValue(62);
    progress->setFixedWidth(240);
    pc->addWidget(progress);
    pc->addStretch(1);
    col->addLayout(row({list, progressCol}));

    col->addWidget(caption(QStringLiteral("Menu and tooltip")));
    auto* menuButton = button(QStringLiteral("Open menu"), nullptr);
    // The renderer looks up this name and this page to place the menu under this button.
    menuButton->setObjectName(QStringLiteral("menuAnchor"));
    auto* tipAnchor = button(QStringLiteral("Hover me"), "text");
    tipAnchor->setObjectName(QStringLiteral("tipAnchor"));
    tipAnchor->setToolTip(QStringLiteral("Stops the running timer"));
    col->addLayout(row({menuButton, tipAnchor}));
    // Leaves blank room below the anchors, where the menu and tooltip grabs are painted; the page
    // is sized by adjustSize, so without this room they would run past its bottom.
    col->addSpacing(150);

    // Parented to the page, so findChild can find it and it is deleted with the page; it stays
    // hidden until the renderer pops it up.
    auto* menu = new QMenu(page);
    menu->setObjectName(QStringLiteral("sampleMenu"));
    menu->addAction(QStringLiteral("Edit"));
    menu->addAction(QStringLiteral("Copy"));
    menu->addSeparator();
    // A disabled entry, so the menu also shows the disabled look.
    menu->addAction(QStringLiteral("Archive"))->setEnabled(false);
    menu->addAction(QStringLiteral("Delete"));
    return page;
}

QImage renderThemeSampler(QWidget* sampler)
{
    // Nothing gives the page an explicit size, so it takes its layout's size hint.
    sampler->adjustSize();
    sampler->show();
    // Activating the window lets the focused field be drawn in its focused look.
    sampler->activateWindow();
    settle();
    // Focus is set after the first settle, once the window is shown and active. The tab reason
    // marks it as keyboard focus.
    if (auto* field = sampler->findChild<QLineEdit*>(QStringLiteral("focusedField")))
        field->setFocus(Qt::TabFocusReason);
    settle();

    // The page is grabbed before any pop-up opens, and the pop-ups are drawn onto this image
    // afterwards.
    QImage image = sampler->grab().toImage();
    QPainter painter(&image);

    // The pop-ups are windows of their own; draw their grabs where they would open.
    auto* anchor = sampler->findChild<QWidget*>(QStringLiteral("menuAnchor"));
    if (auto* menu = sampler->findChild<QMenu*>(QStringLiteral("sampleMenu")); menu && anchor) {
        // The point 4 px below the anchor, in page coordinates: it is used to paint onto the
        // image, and it is turned into a global position for popup().
        const QPoint at = anchor->mapTo(sampler, QPoint(0, anchor->height() + 4));
        menu->popup(sampler->mapToGlobal(at));
        // Highlights the second action, "Copy"; value() yields null if the menu has fewer actions.
        menu->setActiveAction(menu->actions().value(1));
        settle();
        painter.drawImage(at, menu->grab().toImage());
        menu->hide();
    }
    if (auto* tipAnchor = sampler->findChild<QWidget*>(QStringLiteral("tipAnchor"))) {
        // The tooltip's spot is 8 px in from the anchor's left edge and 6 px below it.
        const QPoint at = tipAnchor->mapTo(sampler, QPoint(8, tipAnchor->height() + 6));
        QToolTip::showText(sampler->mapToGlobal(at), tipAnchor->toolTip(), tipAnchor);
        settle();
        // QToolTip offers no handle to its window, so the visible top-level widget of class
        // QTipLabel is picked out and grabbed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible())
                painter.drawImage(at, w->grab().toImage());
        }
        QToolTip::hideText();
    }
    // The painter is ended before the image is returned.
    painter.end();
    // Hiding leaves no sampler window shown after the render.
    sampler->hide();
    return image;
}

} // namespace wb::snapshot

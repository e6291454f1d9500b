/*
 * Assembles a screen top to bottom: an optional title bar, then a scroll area whose content
 * centres a column of capped width. Parts are inserted just above the column's closing stretch, so
 * they keep their order and stay packed at the top, or in the middle when middle adds a leading
 * stretch. The back button comes from the title bar or, failing that, the logo row. A corner
 * widget floats over the frame and is placed again on every resize.
 */
#include "ui/kit/page_frame.h"

#include "ui/style/brand.h"
#include "l10n/l10n_context.h"
#include "ui/kit/back_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wb {

PageFrame::PageFrame(Options options, QWidget* parent) : QWidget(parent), m_titleText(std::move(options.title))
{
    const QString& name = options.name;
    setObjectName(name + QStringLiteral("Frame"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    if (options.titleBar) {
        auto* bar = new QWidget;
        bar->setObjectName(name + QStringLiteral("Bar"));
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(12, 10, 16, 10);
        barRow->setSpacing(8);
        // Named after the screen beneath, and hidden when the page starts the history.
        m_back = new BackButton;
        m_title = new QLabel;
        m_title->setObjectName(name + QStringLiteral("Heading"));
        QFont f = m_title->font();
        f.setPixelSize(20);
        f.setBold(true);
        m_title->setFont(f);
        barRow->addWidget(m_back);
        barRow->addWidget(m_title, 1);
        page->addWidget(bar);
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(name + QStringLiteral("Scroll"));
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    if (!options.sideways)
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    m_scroll->setWidget(area);
    auto* centre = new QHBoxLayout(area);
    centre->setContentsMargins(options.margins);
    centre->setSpacing(0);
    // The column's stretch factor of 1000 against the side stretches of 1 gives it nearly all
    // spare width until maxWidth caps it; beyond that the two sides split the rest evenly and so
    // centre it.
    centre->addStretch(1);
    m_columnWidget = new QWidget(area);
    m_columnWidget->setObjectName(name + QStringLiteral("Column"));
    m_columnWidget->setMaximumWidth(options.maxWidth);
    m_columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // With middle, this stretch and the closing one share the free height, so the parts sit
    // halfway down.
    if (options.middle)
        m_column->addStretch(1);

    if (options.logo) {
        // The way back stands before the logo; a start straight at this route has nothing beneath, and the
        // button then hides itself.
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->setSpacing(8);
        // Made here only when no title bar made one, so the page never has two back buttons.
        if (!m_back) {
            m_back = new BackButton(m_columnWidget);
            head->addWidget(m_back, 0, Qt::AlignVCenter);
        }
        m_logo = new BrandLogo(36, 24, m_columnWidget);
        head->addWidget(m_logo, 0, Qt::AlignVCenter);
        head->addStretch(1);
        m_column->addLayout(head);
    }
    // The closing stretch must stay last: addChild and addRow insert at count() - 1, just above
    // it.
    m_column->addStretch(1);
    centre->addWidget(m_columnWidget, 1000);
    centre->addStretch(1);
    page->addWidget(m_scroll, 1);

    // Only a title bar has a label to retranslate; without one m_title stays null and retranslate
    // is never connected.
    if (m_title) {
        retranslate();
        connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
    }
}

PageFrame::Options PageFrame::titled(QString name, WbText title)
{
    return {.name = std::move(name), .titleBar = true, .title = std::move(title)};
}

void PageFrame::addChild(QWidget* child)
{
    if (child)
        m_column->insertWidget(m_column->count() - 1, child);
}

void PageFrame::addRow(QLayout* row)
{
    m_column->insertLayout(m_column->count() - 1, row);
}

void PageFrame::setCorner(QWidget* corner)
{
    m_corner = corner;
    m_corner->setParent(this);
    placeCorner();
}

void PageFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCorner();
}

void PageFrame::placeCorner()
{
    if (!m_corner)
        return;
    const QSize hint = m_corner->sizeHint();
    // Placed at its size hint, 16 in from the right and top edges: a 100x30 hint in a frame 800
    // wide goes to x = 684, y = 16.
    m_corner->setGeometry(width() - 16 - hint.width(), 16, hint.width(), hint.height());
    // Kept above the scroll area, its sibling inside the frame, so scrolling content never covers
    // it.
    m_corner->raise();
}

void PageFrame::retranslate()
{
    m_title->setText(m_titleText.resolve());
}

} // namespace wb

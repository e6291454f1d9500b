#include "ui/kit/dialog_card.h"

#include "ui/kit/confirm_dialog.h"
#include "ui/kit/shell.h"
#include "ui/controls/accessible_role.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

constexpr int kPadding = 24;

} // namespace

DialogCard::DialogCard(WbText title, int bodyWidth, QWidget* parent)
    : QWidget(parent), m_titleText(std::move(title)), m_bodyWidth(bodyWidth)
{
    setObjectName(QStringLiteral("dialogCard"));
    // A screen reader announces the card as a dialog, by its title.
    setAccessibleRole(this, QAccessible::Dialog);
    // The card takes the first focus unless its content puts it on a field, so no action looks preselected.
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kPadding, kPadding, kPadding, 20);
    col->setSpacing(16);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    // Titles carry names the user or the server chose; they are never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(wbFont(18, QFont::Bold));
    m_title->setFixedWidth(bodyWidth);
    col->addWidget(m_title);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dialogScroll"));
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedWidth(bodyWidth);
    // A short body keeps its own height: the scroll area's default minimum would leave a gap above the actions.
    m_scroll->setMinimumHeight(1);
    m_bodyWidget = new QWidget;
    m_bodyWidget->setObjectName(QStringLiteral("dialogBody"));
    m_bodyWidget->setAutoFillBackground(false);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(10);
    m_scroll->setWidget(m_bodyWidget);
    m_scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    col->addLayout(m_actions);

    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

void DialogCard::setTitle(WbText title)
{
    m_titleText = std::move(title);
    refresh();
}

QPushButton* DialogCard::addAction(WbText label, ActionKind kind, const QString& objectName)
{
    auto* button = new QPushButton(label.resolve(), this);
    button->setObjectName(objectName);
    button->setProperty("kind", kind == ActionKind::filled ? QStringLiteral("filled") : QStringLiteral("text"));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    if (label.followsLanguage())
        followThemeAndLanguage(button, [button, label] { button->setText(label.resolve()); });
    m_actions->addWidget(button);
    return button;
}

void DialogCard::reveal(QWidget* part)
{
    // The part's place is known only after the layout request it raised by appearing has been handled.
    QTimer::singleShot(0, this, [this, part = QPointer<QWidget>(part)] {
        if (part && part->isVisible())
            m_scroll->ensureWidgetVisible(part, 0, 8);
    });
}

void DialogCard::finish(const QVariant& answer)
{
    if (Shell* shell = Shell::current())
        shell->closeDialog(this, answer);
}

QSize DialogCard::sizeHint() const
{
    // As tall as the content wants; the shell's layer gives it less when the window is smaller, and the body
    // then scrolls.
    const QMargins m = contentsMargins() + layout()->contentsMargins();
    QLayout* body = m_bodyWidget->layout();
    const int bodyHeight =
        body->hasHeightForWidth() ? body->totalHeightForWidth(m_bodyWidth) : body->totalSizeHint().height();
    const int height = m.top() + m_title->heightForWidth(m_bodyWidth) + 16 + std::max(bodyHeight, 0) + 16 +
                       m_actions->sizeHint().height() + m.bottom();
    return {m_bodyWidth + m.left() + m.right(), height};
}

void DialogCard::refresh()
{
    m_title->setText(m_titleText.resolve());
    setAccessibleName(m_title->text());
    // The layout would give a wrapped title only the height of its first line.
    m_title->setMinimumHeight(m_title->heightForWidth(m_bodyWidth));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(wb().text.name()));
    m_bodyWidget->setStyleSheet(QStringLiteral("#dialogBody { background: transparent; }"));
    update();
}

void DialogCard::paintEvent(QPaintEvent*)
{
    paintDialogCard(this);
}

void DialogCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* focused = window()->focusWidget();
    if (focused != this && !isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
}

} // namespace wb

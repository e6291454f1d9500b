/*
 * Builds the yes-or-no card: a wrapped question above a right-aligned row with a text cancel
 * action and a filled yes action. Each action closes the card through the current shell's
 * closeDialog, cancel with false and yes with true. ask() hands a new card to the shell's
 * showDialog and awaits its answer as a QVariant. refresh() runs once here and again on every
 * theme or language change, re-reading the cancel label, the question colour and, for a danger
 * answer, the yes colours.
 */
#include "ui/kit/confirm_dialog.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "ui/kit/shell.h"
#include "ui/controls/accessible_role.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace wb {

void paintDialogCard(QWidget* card)
{
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(wb().surface);
    p.drawRoundedRect(QRectF(card->rect()), 20, 20);
}

// Delegates with a primary yes, so only callers that name YesKind::danger get the red action.
ConfirmDialog::ConfirmDialog(QString question, QString yesLabel, QWidget* parent)
    : ConfirmDialog(std::move(question), std::move(yesLabel), YesKind::primary, parent)
{
}

ConfirmDialog::ConfirmDialog(QString question, QString yesLabel, YesKind yesKind, QWidget* parent)
    : QWidget(parent), m_yesLabel(std::move(yesLabel)), m_yesKind(yesKind)
{
    setObjectName(QStringLiteral("confirmDialog"));
    // Read as a dialog that says its question.
    setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(question);
    // The card itself takes the first focus, so neither answer looks preselected; Tab reaches both.
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(20);

    m_question = new QLabel(std::move(question), this);
    m_question->setObjectName(QStringLiteral("confirmQuestion"));
    m_question->setWordWrap(true);
    // The card is 420 wide and the margins take 24 on each side, so the question wraps within 420
    // - 48 = 372.
    m_question->setFixedWidth(kWidth - 48);
    m_question->setFont(wbFont(16, QFont::DemiBold));
    col->addWidget(m_question);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The stretch comes first, so both actions sit at the right end with cancel left of yes.
    actions->addStretch(1);
    m_no = new QPushButton(this);
    m_no->setObjectName(QStringLiteral("confirmNo"));
    m_no->setProperty("kind", QStringLiteral("text"));
    m_no->setAutoDefault(false);
    m_yes = new QPushButton(m_yesLabel, this);
    m_yes->setObjectName(QStringLiteral("confirmYes"));
    m_yes->setProperty("kind", QStringLiteral("filled"));
    m_yes->setAutoDefault(false);
    actions->addWidget(m_no);
    actions->addWidget(m_yes);
    col->addLayout(actions);

    // Without a current shell a press does nothing and the card stays up.
    connect(m_no, &QPushButton::clicked, this, [this] {
        if (Shell* shell = Shell::current())
            shell->closeDialog(this, false);
    });
    connect(m_yes, &QPushButton::clicked, this, [this] {
        if (Shell* shell = Shell::current())
            shell->closeDialog(this, true);
    });
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

QCoro::Task<bool> ConfirmDialog::ask(QString question, QString yesLabel, YesKind yesKind)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return false;
    // The card is created without a parent and passed straight to showDialog.
    auto shown = shell->showDialog(new ConfirmDialog(std::move(question), std::move(yesLabel), yesKind));
    const QVariant answer = co_await shown;
    // A dismissal gives an invalid QVariant, so only a valid true counts as yes.
    co_return answer.isValid() && answer.toBool();
}

QString ConfirmDialog::question() const
{
    return m_question->text();
}

void ConfirmDialog::refresh()
{
    m_no->setText(L10nContext::instance().t(QStringLiteral("common.cancel")));
    const WbColors& c = wb();
    m_question->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    // A primary yes gets no style sheet of its own and keeps the look of its "filled" kind.
    if (m_yesKind == YesKind::danger)
        m_yes->setStyleSheet(
            QStringLiteral("QPushButton { background-color: %1; border-color: %1; color: %2; }"
                           "QPushButton:disabled { background-color: %3; border-color: transparent; color: %4; }")
                // The dark theme's red is light: dark text reads on it, white would not.
                .arg(c.danger.name(), (currentBrightness() == Brightness::dark ? c.bg : c.white).name(),
                     c.dangerBg.name(), c.textMuted.name()));
    // Repaints the card so its surface takes the current theme's colour.
    update();
}

void ConfirmDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus goes to the card itself on every show, so no answer looks preselected.
    setFocus(Qt::OtherFocusReason);
}

void ConfirmDialog::paintEvent(QPaintEvent*)
{
    paintDialogCard(this);
}

} // namespace wb

/*
 * Builds the password prompt shown before an account is deleted, on the shared dialog card: an
 * explanatory text, a labelled password field and two actions. Confirm is enabled only while the
 * field holds text, and it finishes the dialog with that text; cancel finishes with nothing. All
 * texts and colours are set in restyle, which runs once at construction and again on each theme or
 * language change.
 */
#include "ui/account/delete_account_dialog.h"

#include "l10n/l10n_context.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wb {

DeleteAccountDialog::DeleteAccountDialog(QWidget* parent)
    : DialogCard(translated("profile.deleteTitle"), kBodyWidth, parent)
{
    setObjectName(QStringLiteral("deleteAccountDialog"));
    QVBoxLayout* col = body();
    col->setSpacing(0);
    m_text = new QLabel(bodyWidget());
    m_text->setObjectName(QStringLiteral("deleteAccountText"));
    m_text->setWordWrap(true);
    col->addWidget(m_text);
    col->addSpacing(12);
    m_passwordLabel = new QLabel(bodyWidget());
    m_passwordLabel->setFont(wbFont(13, QFont::DemiBold));
    col->addWidget(m_passwordLabel);
    col->addSpacing(6);
    m_password = new QLineEdit(bodyWidget());
    m_password->setObjectName(QStringLiteral("deleteAccountPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // Makes the label's mnemonic move focus to the password field.
    m_passwordLabel->setBuddy(m_password);
    col->addWidget(m_password);
    col->addStretch(1);

    m_cancel = addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("deleteAccountCancel"));
    m_confirm =
        addAction(translated("profile.deleteForever"), ActionKind::filled, QStringLiteral("deleteAccountConfirm"));
    // Starts disabled because the field is empty; the textChanged connection then keeps it in step
    // with the field.
    m_confirm->setEnabled(false);
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_confirm->setEnabled(!text.isEmpty()); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Checked again at the moment of the click, so an empty password never finishes the
        // dialog.
        if (!m_password->text().isEmpty())
            finish(m_password->text());
    });
    // Pressing Enter in the field acts as pressing confirm.
    connect(m_password, &QLineEdit::returnPressed, m_confirm, &QPushButton::click);

    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();
}

void DeleteAccountDialog::showEvent(QShowEvent* event)
{
    DialogCard::showEvent(event);
    // Focus is set after the base class has shown the card, so typing goes straight into the
    // field.
    m_password->setFocus(Qt::OtherFocusReason);
}

void DeleteAccountDialog::restyle()
{
    const WbColors& c = wb();
    // The texts live in restyle rather than the constructor, so the one callback covers both
    // language and theme changes.
    m_text->setText(t(QStringLiteral("profile.deleteText")));
    m_passwordLabel->setText(t(QStringLiteral("login.password")));
    m_passwordLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_confirm->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border-color: %1; color: %2; }"
                       "QPushButton:disabled { background-color: %3; border-color: transparent; color: %4; }")
            // The dark theme's red is light: dark text reads on it, white would not.
            .arg(c.danger.name(), (currentBrightness() == Brightness::dark ? c.bg : c.white).name(), c.dangerBg.name(),
                 c.textMuted.name()));
}

} // namespace wb

/*
 * Gives the auth screens their shared submit button and hidden error line. A request is bracketed
 * by startRequest and endRequest, which set the busy flag and the error. refresh rebuilds the
 * button's text and enabled state from those two, calls refreshTexts for the screen's own texts,
 * and shows the current error or none.
 */
#include "ui/auth/auth_page.h"

#include "l10n/l10n_context.h"
#include "ui/controls/auth_error.h"
#include "ui/kit/focus_body.h"

#include <QPushButton>

namespace wb {

AuthPage::AuthPage(const QString& errorName, QString submitKey, QWidget* parent)
    : QWidget(parent), m_submitKey(std::move(submitKey))
{
    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setProperty("kind", QStringLiteral("filled"));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_error = new AuthError(QString());
    m_error->setObjectName(errorName);
    m_error->hide();
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { refresh(); });
}

QString AuthPage::errorMessage() const
{
    return m_errorText ? m_errorText->resolve() : QString();
}

void AuthPage::startRequest()
{
    m_busy = true;
    m_errorText.reset();
    refresh();
}

bool AuthPage::endRequest(std::optional<WbText> failure)
{
    m_busy = false;
    if (!failure)
        return false;
    // Only a failure refreshes the page; on success the busy flag is cleared without calling
    // refresh, and false is returned.
    m_errorText = std::move(failure);
    refresh();
    return true;
}

void AuthPage::refresh()
{
    m_submit->setText(m_busy ? t("auth.sending") : t(m_submitKey));
    setControlEnabled(m_submit, !m_busy);
    refreshTexts();
    m_error->showMessage(m_errorText);
}

} // namespace wb

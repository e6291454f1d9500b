/*
 * Holds the application's single translator and replaces it when the interface language changes.
 */
#include "l10n/l10n_context.h"

namespace wb {

L10nContext::L10nContext(QObject* parent) : QObject(parent) {}

L10nContext& L10nContext::instance()
{
    static L10nContext context;
    return context;
}

void L10nContext::setLanguage(const QString& languageCode)
{
    const QString code = isSupportedLanguage(languageCode) ? languageCode : QStringLiteral("ru");
    // Setting the language already in force emits nothing, so screens do not redraw for no reason.
    if (code == m_l10n.languageCode())
        return;
    m_l10n = L10n(code);
    Q_EMIT languageChanged(code);
}

} // namespace wb

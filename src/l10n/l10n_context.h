#pragma once

#include "l10n/l10n.h"

#include <QObject>

namespace wb {

// The current interface language for every screen. The shell sets it from the preferences; screens
// read t() or l10n() and redraw on languageChanged. Until someone sets a language, texts are Russian.
class L10nContext : public QObject
{
    Q_OBJECT

public:
    explicit L10nContext(QObject* parent = nullptr);

    // The application's one instance.
    static L10nContext& instance();

    const L10n& l10n() const { return m_l10n; }
    const QString& language() const { return m_l10n.languageCode(); }

    QString t(const QString& key, const L10nParams& params = {}) const { return m_l10n.t(key, params); }

    // A code outside the supported languages selects Russian, as the default and fallback.
    void setLanguage(const QString& languageCode);

Q_SIGNALS:
    void languageChanged(const QString& languageCode);

private:
    L10n m_l10n;
};

// The text of a key in the interface language in force.
inline QString t(const QString& key, const L10nParams& params = {})
{
    return L10nContext::instance().t(key, params);
}
inline QString t(const char* key, const L10nParams& params = {})
{
    return L10nContext::instance().t(QString::fromLatin1(key), params);
}

} // namespace wb

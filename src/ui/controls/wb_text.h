#pragma once

#include "l10n/l10n_context.h"

#include <QString>

#include <concepts>
#include <functional>
#include <utility>

namespace wb {

// A text a control shows: either fixed (a client's name) or read again whenever the interface language
// changes (a translated label), so controls can follow a language switch without their owner rebuilding them.
//
//     translated("task.start")
//     WbText([name] { return t(QStringLiteral("docs.employerTitle"), {{QStringLiteral("name"), name}}); })
class WbText
{
public:
    WbText() = default;
    WbText(QString fixed) : m_fixed(std::move(fixed)) {}
    template <typename F>
    requires std::is_invocable_r_v<QString, F&> &&(!std::convertible_to<F, QString>)WbText(F source)
        : m_source(std::move(source))
    {
    }

    QString resolve() const { return m_source ? m_source() : m_fixed; }
    bool followsLanguage() const { return static_cast<bool>(m_source); }

private:
    QString m_fixed;
    std::function<QString()> m_source;
};

// The text of a translation key in the interface language in force, read again whenever the language changes.
inline WbText translated(const char* key)
{
    const QString k = QString::fromLatin1(key);
    return WbText([k] { return t(k); });
}

} // namespace wb

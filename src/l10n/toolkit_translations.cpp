#include "l10n/toolkit_translations.h"

#include "l10n/l10n_context.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace wb {

ToolkitTranslations::ToolkitTranslations(L10nContext& context, QObject* parent)
    : QObject(parent), m_folder(defaultFolder())
{
    connect(&context, &L10nContext::languageChanged, this, [this](const QString& code) { follow(code); });
    follow(context.language());
}

ToolkitTranslations::~ToolkitTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString ToolkitTranslations::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void ToolkitTranslations::follow(const QString& languageCode)
{
    if (m_translator && languageCode == m_installed)
        return;
    auto next = std::make_unique<QTranslator>();
    // The locale's own fallbacks find the catalogue by region where Qt has one per region ("zh" is found as
    // "zh_CN").
    const bool found = next->load(QLocale(languageCode), QStringLiteral("qtbase"), QStringLiteral("_"), m_folder);
    // The new catalogue goes in before the old one leaves, so no text falls back to English in between.
    if (found)
        QCoreApplication::installTranslator(next.get());
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator = found ? std::move(next) : nullptr;
    m_installed = found ? languageCode : QString();
}

} // namespace wb

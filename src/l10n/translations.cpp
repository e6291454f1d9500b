/*
 * Builds the key-to-text table of every language once from the compiled-in UTF-8 entries, and
 * finds one language's texts by code.
 */
#include "l10n/translations.h"

namespace wb {
namespace {

QHash<QString, QString> toHash(std::span<const TranslationEntry> entries)
{
    QHash<QString, QString> texts;
    texts.reserve(qsizetype(entries.size()));
    // QHash::insert replaces, so for a repeated key the later entry wins.
    for (const auto& e : entries)
        texts.insert(QString::fromUtf8(e.key), QString::fromUtf8(e.text));
    return texts;
}

} // namespace

const QList<LanguageTexts>& translations()
{
    // As a function-local static, the table is built on the first call and the references handed
    // out stay valid.
    static const QList<LanguageTexts> table = {
        {QStringLiteral("ru"), toHash(detail::ruTexts())}, {QStringLiteral("en"), toHash(detail::enTexts())},
        {QStringLiteral("fr"), toHash(detail::frTexts())}, {QStringLiteral("it"), toHash(detail::itTexts())},
        {QStringLiteral("ja"), toHash(detail::jaTexts())}, {QStringLiteral("zh"), toHash(detail::zhTexts())},
    };
    return table;
}

const QHash<QString, QString>* textsFor(const QString& languageCode)
{
    for (const auto& language : translations()) {
        if (language.code == languageCode)
            return &language.texts;
    }
    return nullptr;
}

} // namespace wb

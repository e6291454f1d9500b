#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <span>

namespace wb {

// One compiled-in text: the key and its text, both UTF-8.
struct TranslationEntry
{
    const char* key;
    const char* text;
};

// The texts of one interface language, key -> text. A plural family is stored as its forms only
// ("admin.found_one", "admin.found_other", ...), never under the base key.
struct LanguageTexts
{
    QString code;
    QHash<QString, QString> texts;
};

// The whole table, one entry per supported language in supportedLanguages() order. Built once.
const QList<LanguageTexts>& translations();

// The texts of one language, or nullptr when the code is not a supported language.
const QHash<QString, QString>* textsFor(const QString& languageCode);

namespace detail {
std::span<const TranslationEntry> ruTexts();
std::span<const TranslationEntry> enTexts();
std::span<const TranslationEntry> frTexts();
std::span<const TranslationEntry> itTexts();
std::span<const TranslationEntry> jaTexts();
std::span<const TranslationEntry> zhTexts();
} // namespace detail

} // namespace wb

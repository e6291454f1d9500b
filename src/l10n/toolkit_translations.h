#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTranslator;

namespace wb {

class L10nContext;

// Qt's own texts (the file and print dialogs, standard buttons, the text fields' menus) in the interface
// language: the toolkit's catalogue for the language is installed while this object lives and is swapped
// whenever the interface language changes. A language without a catalogue on this machine leaves Qt's
// built-in English.
class ToolkitTranslations : public QObject
{
    Q_OBJECT

public:
    explicit ToolkitTranslations(L10nContext& context, QObject* parent = nullptr);
    ~ToolkitTranslations() override;

    // Where Qt's catalogues are looked for: Qt's own translations folder unless a folder is given.
    static QString defaultFolder();
    // The language whose catalogue is installed now, or empty when none is.
    QString installedLanguage() const { return m_installed; }

private:
    void follow(const QString& languageCode);

    QString m_folder;
    QString m_installed;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace wb

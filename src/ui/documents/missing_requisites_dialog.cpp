/*
 * Builds a dialog card that lists the missing requisites in up to two groups, the user's and the
 * client's, each a bold title over one bullet line per key. The constructor only creates empty
 * labels, and retranslate() fills in their texts and colours, once at the start and again on every
 * theme or language change. The single fill button finishes with "profile" when any user requisite
 * is missing, otherwise with "employer", and cancel finishes with no answer.
 */
#include "ui/documents/missing_requisites_dialog.h"

#include "l10n/l10n_context.h"
#include "ui/kit/format.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace wb {

MissingRequisitesDialog::MissingRequisitesDialog(QStringList missingUser, QStringList missingEmployer,
                                                 QString employerName, QWidget* parent)
    : DialogCard(translated("docs.missingTitle"), kWidth, parent), m_user(std::move(missingUser)),
      m_employer(std::move(missingEmployer)), m_employerName(std::move(employerName))
{
    setObjectName(QStringLiteral("missingRequisitesDialog"));
    body()->setSpacing(4);
    // Creates the labels with no text, one line per key in the same order, because retranslate()
    // pairs each line with the key at the same index.
    auto addGroup = [this](const char* titleName, const QStringList& keys, QList<QLabel*>& lines) {
        auto* title = new QLabel(bodyWidget());
        title->setObjectName(QString::fromLatin1(titleName));
        title->setWordWrap(true);
        title->setFont(wbFont(14, QFont::Bold));
        body()->addWidget(title);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            auto* line = new QLabel(bodyWidget());
            line->setObjectName(QStringLiteral("missingLine"));
            line->setWordWrap(true);
            line->setFont(wbFont(14));
            body()->addWidget(line);
            lines << line;
        }
        return title;
    };
    // An empty list adds no group at all, so its title pointer stays null and retranslate() skips
    // it.
    if (!m_user.isEmpty()) {
        m_userTitle = addGroup("missingUserTitle", m_user, m_userLines);
        // The gap only separates the user group from the client group that may follow it.
        body()->addSpacing(8);
    }
    if (!m_employer.isEmpty())
        m_employerTitle = addGroup("missingEmployerTitle", m_employer, m_employerLines);

    m_cancel = addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("missingCancel"));
    // The profile comes first: with both groups missing, the client's requisites are filled after it.
    const bool profile = !m_user.isEmpty();
    // With both lists non-empty the button fills the profile and answers "profile"; only an empty
    // user list gives the client's button.
    m_fill =
        profile ? addAction(translated("docs.fillProfile"), ActionKind::filled, QStringLiteral("missingFillProfile"))
                : addAction(translated("docs.fillEmployer"), ActionKind::filled, QStringLiteral("missingFillEmployer"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    // `profile` is captured by value, so the answer is fixed when the dialog is built.
    connect(m_fill, &QPushButton::clicked, this,
            [this, profile] { finish(profile ? QStringLiteral("profile") : QStringLiteral("employer")); });
    followThemeAndLanguage(this, [this] { retranslate(); });
    retranslate();
}

void MissingRequisitesDialog::retranslate()
{
    // Read again on each call, so a theme switch recolours every title and line.
    const QString colour = QStringLiteral("color: %1;").arg(wb().text.name());
    if (m_userTitle) {
        m_userTitle->setText(t(QStringLiteral("docs.missingUser")));
        m_userTitle->setStyleSheet(colour);
    }
    if (m_employerTitle) {
        m_employerTitle->setText(t(QStringLiteral("docs.missingEmployer"), {{QStringLiteral("name"), m_employerName}}));
        m_employerTitle->setStyleSheet(colour);
    }
    // Indexing m_user by the line's index holds because the constructor made one line per key and
    // neither list changes afterwards.
    for (qsizetype i = 0; i < m_userLines.size(); ++i) {
        m_userLines[i]->setText(QStringLiteral("• ") + requisiteLabel(m_user.at(i)));
        m_userLines[i]->setStyleSheet(colour);
    }
    for (qsizetype i = 0; i < m_employerLines.size(); ++i) {
        m_employerLines[i]->setText(QStringLiteral("• ") + requisiteLabel(m_employer.at(i)));
        m_employerLines[i]->setStyleSheet(colour);
    }
}

} // namespace wb

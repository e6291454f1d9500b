#pragma once

#include "ui/kit/dialog_card.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

namespace wb {

// The question shown when a document cannot be issued yet: which requisites of the user's profile and of the
// client are missing, and the one way to fill them in. Answers "profile", "employer" or nothing (cancelled).
class MissingRequisitesDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kWidth = 400;

    MissingRequisitesDialog(QStringList missingUser, QStringList missingEmployer, QString employerName,
                            QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* fillButton() const { return m_fill; }

private:
    void retranslate();

    QStringList m_user;
    QStringList m_employer;
    QString m_employerName;
    QList<QLabel*> m_userLines;
    QList<QLabel*> m_employerLines;
    QLabel* m_userTitle = nullptr;
    QLabel* m_employerTitle = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_fill;
};

} // namespace wb

#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace wb {

// Paints the rounded surface of an in-window dialog card over the widget's whole rect.
void paintDialogCard(QWidget* card);

// A yes-or-no question as a dialog card: a text action "common.cancel" that answers no and a filled action
// that answers yes.
class ConfirmDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    // The yes action on the primary colour, or on the danger colour for an answer that destroys something.
    enum class YesKind
    {
        primary,
        danger
    };

    ConfirmDialog(QString question, QString yesLabel, QWidget* parent = nullptr);
    ConfirmDialog(QString question, QString yesLabel, YesKind yesKind, QWidget* parent = nullptr);

    // Shows the question through the current shell; a dismissal (scrim, Escape) and no shell both answer no.
    static QCoro::Task<bool> ask(QString question, QString yesLabel, YesKind yesKind = YesKind::primary);

    QString question() const;
    QPushButton* yesButton() const { return m_yes; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString m_yesLabel;
    YesKind m_yesKind = YesKind::primary;
    QLabel* m_question;
    QPushButton* m_no;
    QPushButton* m_yes;
};

} // namespace wb

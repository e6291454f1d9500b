#pragma once

#include <QFont>
#include <QFrame>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace wb {

// A section card of the survey screens: 14 above it, 18 inside, the surface with a border, children at the left.
class SurveyCard : public QFrame
{
    Q_OBJECT

public:
    explicit SurveyCard(QWidget* parent = nullptr);

    // Texts and fields take the card's width with their content at the left; a button passes Qt::AlignLeft to
    // keep its own width.
    void addChild(QWidget* child, Qt::Alignment alignment = {});
    void addSpacing(int points);
    QVBoxLayout* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
};

// A tick box or radio button whose text wraps: the box before a text that breaks into lines in a narrow
// column. A press on the text works like a press on the box.
class SurveyChoice : public QWidget
{
    Q_OBJECT

public:
    enum class Kind
    {
        tick,
        radio
    };

    SurveyChoice(Kind kind, const QString& text, int textSize = 14, QWidget* parent = nullptr);

    QAbstractButton* button() const { return m_button; }
    QLabel* label() const { return m_label; }
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QAbstractButton* m_button;
    QLabel* m_label;
};

// A plain label of the survey screens in a given size and weight; the colour follows the theme (muted, danger
// or the text colour).
enum class SurveyTone
{
    text,
    muted,
    danger
};
QLabel* surveyLabel(const QString& text, int size, QFont::Weight weight = QFont::Normal,
                    SurveyTone tone = SurveyTone::text, QWidget* parent = nullptr);

// Fixed space in a column.
QWidget* surveySpace(int points, QWidget* parent = nullptr);

} // namespace wb

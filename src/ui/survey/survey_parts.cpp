/*
 * Builds the pieces the survey screens are made of: a bordered section card, a tick box or radio
 * button with a wrapping text, a themed label and a fixed gap. SurveyCard lays its children out in
 * one column and paints its own hairline card. SurveyChoice puts a real button before a
 * word-wrapped label and turns a left click on the label into a click on the button. The label and
 * choice widgets restyle themselves whenever the theme or language changes, so their colours never
 * need setting from outside.
 */
#include "ui/survey/survey_parts.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

// ----- SurveyCard ---------------------------------------------------------------------------------------------

SurveyCard::SurveyCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("surveyCard"));
    // The 14 above the card lie outside the painted card.
    setContentsMargins(0, 14, 0, 0);
    m_body = new QVBoxLayout(this);
    // 18 on every side between the painted edge and the children; with spacing 0, gaps between
    // children come only from addSpacing.
    m_body->setContentsMargins(18, 18, 18, 18);
    m_body->setSpacing(0);
    // A theme change repaints the card so paintEvent uses the new colours.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { update(); });
}

void SurveyCard::addChild(QWidget* child, Qt::Alignment alignment)
{
    // A null child is ignored; any other child is reparented to the card before the column takes
    // it.
    if (!child)
        return;
    child->setParent(this);
    m_body->addWidget(child, 0, alignment);
}

void SurveyCard::addSpacing(int points)
{
    m_body->addSpacing(points);
}

void SurveyCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // contentsRect leaves out the 14-point top margin set above, so that gap stays unpainted and
    // separates stacked cards.
    paintHairlineCard(p, hairlineCardShape(contentsRect(), 14));
}

// ----- SurveyChoice -------------------------------------------------------------------------------------------

SurveyChoice::SurveyChoice(Kind kind, const QString& text, int textSize, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("surveyChoice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    // The box carries the style's own spacing after its indicator.
    row->setSpacing(2);
    // A tick kind gets a QCheckBox and any other kind a QRadioButton; button() exposes it as the
    // common QAbstractButton.
    if (kind == Kind::tick)
        m_button = new QCheckBox(this);
    else
        m_button = new QRadioButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    // The text beside the box is the button's name for screen readers too.
    m_button->setAccessibleName(text);
    row->addWidget(m_button, 0, Qt::AlignTop);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(wbFont(textSize));
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->installEventFilter(this);
    row->addWidget(m_label, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The box stands level with the first line of the text.
    m_button->setFixedHeight(std::max(QFontMetrics(m_label->font()).lineSpacing(), 20));
    // restyle runs now and again on every theme or language change.
    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();
}

void SurveyChoice::restyle()
{
    // The label takes the theme's text colour. Only a radio gets its own indicator style; a tick
    // box keeps the style's. The radio stays 16 px across in both states, 12 plus two 2 px borders
    // unchecked and 6 plus two 5 px borders checked, so it does not jump; the 8 px radius is half
    // of 16, which makes it round.
    const WbColors& c = wb();
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    // The window's style draws no radio of its own in the app's colours: a ring, filled thick once chosen.
    if (qobject_cast<QRadioButton*>(m_button))
        m_button->setStyleSheet(
            QStringLiteral("QRadioButton::indicator { width: 12px; height: 12px; border: 2px solid %1; border-radius: "
                           "8px; background-color: %2; }"
                           "QRadioButton::indicator:hover, QRadioButton:focus::indicator { border-color: %3; }"
                           "QRadioButton::indicator:checked { border: 5px solid %4; width: 6px; height: 6px; }")
                .arg(c.textMuted.name(), c.surface.name(), c.accent.name(), c.primary.name()));
}

QString SurveyChoice::text() const
{
    return m_label->text();
}

bool SurveyChoice::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left release that ends inside the label acts, and only while the button is enabled; a
    // press dragged off the label does nothing.
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_label->rect().contains(mouse->position().toPoint()) &&
            m_button->isEnabled()) {
            m_button->setFocus(Qt::MouseFocusReason);
            m_button->click();
            // Returning true keeps the release from the label; every other event goes on to the
            // base filter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ----- helpers ------------------------------------------------------------------------------------------------

QLabel* surveyLabel(const QString& text, int size, QFont::Weight weight, SurveyTone tone, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(wbFont(size, weight));
    const auto restyle = [label, tone] {
        const WbColors& c = wb();
        // Muted and danger pick their theme colours; the text tone falls through to the plain text
        // colour.
        const QColor colour = tone == SurveyTone::muted ? c.textMuted : tone == SurveyTone::danger ? c.danger : c.text;
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    };
    // The colour is applied once now and again on each theme or language change.
    followThemeAndLanguage(label, restyle);
    restyle();
    return label;
}

QWidget* surveySpace(int points, QWidget* parent)
{
    auto* space = new QWidget(parent);
    // A fixed height with a fixed vertical policy keeps the gap from stretching in a column
    // layout.
    space->setFixedHeight(points);
    space->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return space;
}

} // namespace wb

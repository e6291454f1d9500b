/*
 * A wrapped plain-text label that starts hidden and is shown only while setMessage has a text;
 * restyle takes its colour from the current theme, once now and again through
 * followThemeAndLanguage.
 */
#include "ui/kit/inline_message.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

namespace wb {

InlineMessage::InlineMessage(const QString& objectName, Tone tone, QWidget* parent) : QLabel(parent), m_tone(tone)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    hide();
    restyle();
    followThemeAndLanguage(this, [this] { restyle(); });
}

void InlineMessage::setMessage(const std::optional<QString>& text)
{
    setText(text.value_or(QString()));
    setVisible(text.has_value());
}

void InlineMessage::restyle()
{
    const WbColors& c = wb();
    // Only Tone::danger takes the danger colour; every other tone takes the text colour.
    setStyleSheet(QStringLiteral("color: %1;").arg((m_tone == Tone::danger ? c.danger : c.text).name()));
}

} // namespace wb

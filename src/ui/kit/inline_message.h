#pragma once

#include <QLabel>
#include <QString>

#include <optional>

namespace wb {

// A line of text a screen shows in place, above or beside a list or form, while something needs saying (a failed
// load or save): wrapped, never read as markup, hidden while there is nothing to say. Its colour follows the
// theme: the danger colour for errors, the text colour for a plain note.
class InlineMessage : public QLabel
{
public:
    enum class Tone
    {
        danger,
        plain
    };

    InlineMessage(const QString& objectName, Tone tone, QWidget* parent = nullptr);

    // Shows the text, or hides the line when there is none.
    void setMessage(const std::optional<QString>& text);

private:
    void restyle();

    Tone m_tone;
};

} // namespace wb

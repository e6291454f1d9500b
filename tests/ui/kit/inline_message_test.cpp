/*
 * Tests for InlineMessage: it starts hidden, wrapped and named as given, and shows any text, even
 * an empty one, as plain text. Passing nullopt hides it and clears its text. While it is shown,
 * its stylesheet holds a single colour rule: the theme's danger colour for the danger tone and its
 * text colour for the plain tone, updated each time the theme changes. Each test puts the messages
 * in a layout on a host widget and shows it with showAndWait first.
 */
#include "ui/kit/inline_message.h"

#include "support/widget_fixture.h"
#include "ui/style/theme.h"

#include <QVBoxLayout>

using namespace wb;

namespace wb {
namespace inline_message_test {

class InlineMessageTest : public test::WidgetTest
{
};

// Builds the exact stylesheet the messages are expected to carry. QColor::name gives "#rrggbb", so
// pure red gives "color: #ff0000;".
QString colorRule(const QColor& color)
{
    return QStringLiteral("color: %1;").arg(color.name());
}

TEST_F(InlineMessageTest, ShowsAMessageAsPlainTextAndHidesForNone)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* message = new InlineMessage(QStringLiteral("listError"), InlineMessage::Tone::danger, &host);
    column->addWidget(message);
    showAndWait(host);

    EXPECT_EQ(message->objectName(), QStringLiteral("listError"));
    // The host is already shown, so this checks that a message with nothing set stays hidden by
    // itself.
    EXPECT_FALSE(message->isVisible());
    EXPECT_TRUE(message->wordWrap());

    // A server's text is shown as it came, never read as markup.
    message->setMessage(QStringLiteral("<b>Refused</b> & kept"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), QStringLiteral("<b>Refused</b> & kept"));

    // nullopt means no message, which is different from an empty one: the widget hides and its
    // text is cleared.
    message->setMessage(std::nullopt);
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(message->text(), QString());

    // An empty text is still a message the caller chose to show.
    message->setMessage(QString());
    EXPECT_TRUE(message->isVisible());
}

TEST_F(InlineMessageTest, ColourFollowsTheToneAndTheThemeWhileShown)
{
    setTheme(Brightness::light);
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* error = new InlineMessage(QStringLiteral("error"), InlineMessage::Tone::danger, &host);
    auto* note = new InlineMessage(QStringLiteral("note"), InlineMessage::Tone::plain, &host);
    column->addWidget(error);
    column->addWidget(note);
    error->setMessage(QStringLiteral("Failed"));
    note->setMessage(QStringLiteral("Nothing yet"));
    showAndWait(host);

    // Light is visited again after dark, so the colours are checked when coming back from dark and
    // not only in the starting theme.
    for (Brightness b : {Brightness::light, Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        setTheme(b);
        EXPECT_EQ(error->styleSheet(), colorRule(wb::wb().danger));
        EXPECT_EQ(note->styleSheet(), colorRule(wb::wb().text));
    }
    // In dark the two tones must give different rules. The theme is then set back to light.
    setTheme(Brightness::dark);
    EXPECT_NE(error->styleSheet(), note->styleSheet());
    setTheme(Brightness::light);
}

} // namespace inline_message_test
} // namespace wb

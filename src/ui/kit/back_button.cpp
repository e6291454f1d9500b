#include "ui/kit/back_button.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "ui/kit/shell.h"
#include "ui/style/wb_paint.h"

namespace wb {

BackButton::BackButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("backButton"));
    setProperty("kind", QStringLiteral("text"));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [] {
        if (Shell* shell = Shell::current())
            shell->pop();
    });
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

QWidget* BackButton::ownPage() const
{
    Shell* shell = Shell::current();
    if (!shell)
        return nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (shell->pageBelow(w) || w == shell->topPage())
            return w;
    }
    return nullptr;
}

QWidget* BackButton::pageBeneath() const
{
    Shell* shell = Shell::current();
    QWidget* page = ownPage();
    return shell && page ? shell->pageBelow(page) : nullptr;
}

QString BackButton::labelKey() const
{
    // The login screen has no route of its own: it stands in a gate in place of the screen asked for.
    const QWidget* beneath = pageBeneath();
    if (const QString standIn = beneath ? beneath->property(kBackLabelKeyProperty).toString() : QString();
        !standIn.isEmpty())
        return standIn;
    // The screen it returns to by its title; a screen without one is not guessed at.
    const QString title = beneath ? beneath->property(kScreenTitleKeyProperty).toString() : QString();
    return title.isEmpty() ? QStringLiteral("nav.back") : title;
}

void BackButton::refresh()
{
    setText(L10nContext::instance().t(labelKey()));
    setIcon(tintedIcon(u"arrow-left", wb().accentText));
}

void BackButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    refresh();
    // Nothing to go back to: a start straight at this route.
    if (!pageBeneath())
        setVisible(false);
}

} // namespace wb

#pragma once

#include "ui/controls/wb_text.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace wb {

// A section card of the pages in a PageFrame (the profile, the documents): the bold title with an optional action at
// its right end, an optional muted subtitle, then the content stretched to the card's width.
class PageSection : public QFrame
{
    Q_OBJECT

public:
    PageSection(WbText title, std::optional<WbText> subtitle, QWidget* action, QList<QWidget*> children,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addChild(QWidget* child);
    void restyle();
    void retranslate();

    WbText m_titleText;
    std::optional<WbText> m_subtitleText;
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
    QWidget* m_action;
    QVBoxLayout* m_body;
};

} // namespace wb

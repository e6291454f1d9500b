#pragma once

#include "ui/controls/wb_text.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace wb {

class BackButton;

// The title bar of a screen opened over another: the way back, the screen's title, and room at the right end
// for the screen's own controls. Its parts are named `name` followed by "Bar" and "Heading".
class PageBar : public QWidget
{
    Q_OBJECT

public:
    PageBar(const QString& name, WbText title, QWidget* parent = nullptr);

    BackButton* backButton() const { return m_back; }
    QLabel* heading() const { return m_heading; }
    // Adds a control after the title, at the right end of the bar.
    void addTrailing(QWidget* widget);

private:
    void refresh();

    WbText m_title;
    BackButton* m_back;
    QLabel* m_heading;
    QHBoxLayout* m_row;
};

} // namespace wb

#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QString>

namespace wb {

// A row of the profile's "more" section: an icon, a text and a chevron, the whole row one button.
class LinkTile : public QAbstractButton
{
public:
    LinkTile(const char* icon, const QString& objectName, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QIcon m_icon;
};

} // namespace wb

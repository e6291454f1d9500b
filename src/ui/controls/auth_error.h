#pragma once

#include "ui/controls/wb_text.h"

#include <QLabel>
#include <QWidget>

#include <optional>

namespace wb {

// The inline error box of the sign-in screens: the text in the danger colour on its soft background, rounded,
// with a gap of 12 above it.
class AuthError : public QWidget
{
    Q_OBJECT

public:
    explicit AuthError(WbText text, QWidget* parent = nullptr);

    void setText(WbText text);
    // Shows the box with this text, or hides it when there is none.
    void showMessage(const std::optional<WbText>& text);
    QString text() const;

private:
    void restyle();

    WbText m_text;
    QLabel* m_label;
};

} // namespace wb

#pragma once

#include "ui/controls/wb_text.h"

#include <QLabel>

namespace wb {

// A centred, muted paragraph of the sign-in screens.
class AuthText : public QLabel
{
    Q_OBJECT

public:
    explicit AuthText(WbText text, QWidget* parent = nullptr);

private:
    void restyle();

    WbText m_text;
};

} // namespace wb

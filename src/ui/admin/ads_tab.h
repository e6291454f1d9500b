#pragma once

#include <QWidget>

namespace wb {

class AppScope;

// Placeholder until the tab is built.
class AdsTab : public QWidget
{
    Q_OBJECT

public:
    explicit AdsTab(AppScope& scope, QWidget* parent = nullptr);
};

} // namespace wb

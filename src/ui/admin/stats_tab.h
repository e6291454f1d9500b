#pragma once

#include <QWidget>

namespace wb {

class AppScope;

// Placeholder until the tab is built.
class StatsTab : public QWidget
{
    Q_OBJECT

public:
    explicit StatsTab(AppScope& scope, QWidget* parent = nullptr);
};

} // namespace wb

#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace wb::snapshot {

// One thing to render: builds a fresh widget; `render` may replace the plain grab (e.g. to add pop-ups).
struct Entry
{
    QString name;
    std::function<QWidget*()> build;
    std::function<QImage(QWidget*)> render; // empty: grab the widget as it is
};

std::vector<Entry>& registry();
void add(Entry entry);

// Called before each language pass once the interface speaks more than one; empty until then.
extern std::function<void(const QString& language)> languageHook;

} // namespace wb::snapshot

#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QScrollArea;
class QWidget;

namespace wb {

// The widgets of a long list on a strip inside a scroll area, made only near the visible part of the list.
//
// The strip is as tall as all items together; each item's height is measured once per look (what its height
// depends on besides the width) and width and remembered by key, unmeasured ones are estimated from the measured
// ones. The item at the top of the view stays where the user sees it while heights above it are corrected.
class StripPlacement : public QObject
{
public:
    struct Rules
    {
        // Between items, and around the list inside the strip.
        int gap = 10;
        int side = 0;
        int top = 0;
        int bottom = 0;
        // Widgets are made this far beyond the visible part, so a short scroll finds them ready.
        int overscan = 300;
        // The height assumed before any item has been measured.
        int firstEstimate = 100;
    };

    // What the list's owner knows: its items and their widgets.
    struct Items
    {
        // The key of the item at a list position.
        std::function<QString(int index)> key;
        // A new widget for the item at a list position, a child of the strip.
        std::function<QWidget*(int index)> make;
        // Whether a widget out of view stays anyway (the source of a running drag, the holder of the focus).
        std::function<bool(QWidget*)> keeps;
        // Lets a widget go; hidden and deleted later when not given.
        std::function<void(QWidget*)> drop;
        // The size of the visible part; the scroll area's viewport's when not given.
        std::function<QSize()> viewSize;
        // After each placing, with the list positions of the widgets near the view.
        std::function<void(int first, int last)> placed;
    };

    StripPlacement(QScrollArea* scroll, QWidget* strip, Rules rules, Items items, QObject* parent);

    // The list as it is now: one look per item, in list order (the keys come from Items::key). Remembered
    // heights of items no longer listed are forgotten; widgets stay until dropped or placed out of view.
    void setItems(std::vector<size_t> looks);
    int count() const { return static_cast<int>(m_looks.size()); }
    // The item's list position, or -1.
    int indexOf(const QString& key) const;
    // The widget of that item, or null while it is out of view.
    QWidget* widget(const QString& key) const;
    const std::map<QString, QWidget*>& widgets() const { return m_widgets; }
    // Lets that item's widget go now; it is made again when it comes into view.
    void dropWidget(const QString& key);
    // Forgets the item's remembered height, or every item's.
    void forget(const QString& key);
    void forgetAll();
    // Where the item sits in the strip, `width` wide from the side margin (also while it has no widget); empty
    // for an unknown key.
    QRect rect(const QString& key, int width) const;

    // Makes the widgets that come into view, drops the ones that left it and places them all.
    void place();

private:
    struct Measured
    {
        int width = 0;
        size_t look = 0;
        int height = 0;
    };

    // One placing: the visible part's size, the items' width and assumed heights, the positions near the view.
    struct Pass
    {
        QSize view;
        int width = 1;
        std::vector<int> heights;
        int first = 0;
        int last = -1;
    };

    // The steps of a placing.
    // The first listed item whose widget shows in the view, and how far the view's top is below its top.
    std::pair<int, int> topItem() const;
    // Every item's top from the remembered or assumed heights, and the strip as tall as all of them.
    void layOut(Pass& pass);
    void findNear(Pass& pass) const;
    // Makes the widgets near the view that do not exist yet and measures the ones not measured at this width and
    // look; answers whether any height differed from the one assumed.
    bool makeAndMeasure(const Pass& pass);
    // Places the widgets near the view (and the ones kept anyway) and lets the others go.
    void keepNear(const Pass& pass);
    // The height assumed for an item not measured at this width yet.
    int estimatedHeight(int width) const;
    void let(QWidget* w);

    QScrollArea* m_scroll;
    QWidget* m_strip;
    Rules m_rules;
    Items m_items;
    std::vector<size_t> m_looks;
    // The keys in list order, and each listed item's remembered height by list position (width 0 while there is
    // none): a placing walks every item, so it reads them from here rather than looking each key up.
    std::vector<QString> m_keys;
    std::vector<Measured> m_known;
    std::vector<int> m_tops;
    int m_total = 0;
    QHash<QString, int> m_index;
    QHash<QString, Measured> m_measured;
    std::map<QString, QWidget*> m_widgets;
    bool m_placing = false;
    bool m_placeAgain = false;
};

} // namespace wb

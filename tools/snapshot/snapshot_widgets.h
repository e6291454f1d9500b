#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include "ui/kit/shell.h"

#include <memory>

namespace wb::snapshot {

// Lays `page` over a screen titled with the translation key `beneathTitleKey`, as the window's route stack
// holds it, so its way back shows and names that screen; the shell of the snapshots while it lives. Nothing
// it is asked to do happens.
class ScreenBeneath final : public Shell
{
public:
    ScreenBeneath(QWidget* page, const QString& beneathTitleKey);
    ~ScreenBeneath() override;

    void pushNamed(const QString&) override {}
    void pop() override {}
    void replaceTop(const QString&) override {}
    void resetTo(const QString&) override {}
    QWidget* topPage() const override { return m_page; }
    QWidget* pageBelow(const QWidget* page) const override { return page == m_page ? m_beneath.get() : nullptr; }
    QCoro::Task<QVariant> showDialog(QWidget* card) override;
    void closeDialog(QWidget*, const QVariant& = {}) override {}
    void showSnack(const QString&) override {}
    bool dialogOpen() const override { return false; }

private:
    QWidget* m_page;
    std::unique_ptr<QWidget> m_beneath;
    Shell* m_previous;
};

// A dialog card centred on a dimmed page, as the window shows it.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(QWidget* card);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows the widget at this size, lets it lay itself out and paint, and grabs it.
QImage renderSized(QWidget* widget, QSize size);

// Ends the colour transitions of the chips and icon buttons under `root`, which run on the wall clock: a grab in
// the middle of one would differ from run to run.
void finishLookAnimations(QWidget* root);

} // namespace wb::snapshot

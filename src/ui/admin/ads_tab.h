#pragma once

#include "ui/admin/admin_list.h"

#include "models/admin.h"
#include "ui/kit/inline_message.h"
#include "ui/kit/work_guard.h"

#include <QPixmap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AdminList;
class AppScope;

// The picture of an ad row, cropped to fill its 56 × 40 box, or a megaphone while there is none.
class AdThumb : public QWidget
{
    Q_OBJECT

public:
    explicit AdThumb(QWidget* parent = nullptr);

    void setPicture(QPixmap picture);
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

// One house ad in the list: picture, title, where and for whom it shows with its counts, and whether it is on.
// A click, Enter or Space opens it.
class AdRow : public AdminRow
{
    Q_OBJECT

public:
    AdRow(AdminAd ad, QWidget* parent = nullptr);

    const AdminAd& ad() const { return m_ad; }
    AdThumb* thumb() const { return m_thumb; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    bool shownActive() const { return m_active; }

    // The row's second line: the placement, the language or "all languages", and the counts.
    static QString detailText(const AdminAd& ad);

private:
    void refresh();

    AdminAd m_ad;
    bool m_active;
    AdThumb* m_thumb;
    QLabel* m_title;
    QLabel* m_detail;
    QLabel* m_eye;
};

// The house ads of the service: a button for a new one, the error of the last load, and one row per ad in the
// order the server gives them. Loaded when first shown and again after every change made in the ad dialog. Rows
// are built a slice at a time ("Show more" adds the next one): however many ads the server sends, the tab builds
// only what the user asked to see.
class AdsTab : public QWidget
{
    Q_OBJECT

public:
    explicit AdsTab(AppScope& scope, QWidget* parent = nullptr);

    QPushButton* newButton() const { return m_new; }
    QLabel* errorLabel() const { return m_error; }
    static constexpr int kRowsStep = 50;

    QList<AdRow*> rows() const;
    QPushButton* moreButton() const { return m_more; }
    bool loaded() const { return m_ads.has_value(); }
    std::size_t adCount() const { return m_ads ? m_ads->size() : 0; }

    // Shows this list and error without asking the server (for previews).
    void preview(std::optional<std::vector<AdminAd>> ads, std::optional<QString> error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> edit(std::optional<AdminAd> ad);
    void setAds(std::vector<AdminAd> ads);
    void showMoreRows();
    void setError(std::optional<QString> error);
    void loadPicture(AdRow* row, const QString& path);
    void restyle();

    AppScope& m_scope;
    LatestWork m_loads{this};
    bool m_started = false;
    std::optional<std::vector<AdminAd>> m_ads;
    std::optional<QString> m_errorText;
    AdminList* m_list;
    QPushButton* m_new;
    InlineMessage* m_error;
    QWidget* m_rows;
    QVBoxLayout* m_rowsColumn;
    QPushButton* m_more;
    std::size_t m_shown = 0;
};

} // namespace wb

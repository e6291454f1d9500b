#pragma once

#include "ui/admin/admin_list.h"

#include "models/admin.h"
#include "ui/controls/avatar.h"
#include "ui/kit/inline_message.h"
#include "ui/kit/work_guard.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AdminList;
class AppScope;
class Timer;

// The name a user entry is shown by: its e-mail, else its username.
QString adminShownName(const AdminUser& entry);
// The letter of a user's avatar: the first user-perceived character of the e-mail, else of the username, else
// "?", in upper case.
QString adminAvatarLetter(const AdminUser& entry);

// One user of the administration list; a click, Enter or Space opens the user.
class AdminUserRow : public AdminRow
{
    Q_OBJECT

public:
    AdminUserRow(AdminUser entry, QWidget* parent = nullptr);

    const AdminUser& entry() const { return m_entry; }
    // The user's round picture: the letter over the accent ground, covered by the picture once one has arrived.
    Avatar* avatar() const { return m_avatar; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* detailsLabel() const { return m_details; }
    // The badges shown after the name, in order ("admin.badge", then "admin.unverified").
    std::vector<QLabel*> badges() const;
    // The full shown name (the label may hold it cut with an ellipsis).
    QString shownName() const { return m_shownName; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void elide();

    AdminUser m_entry;
    QString m_shownName;
    Avatar* m_avatar;
    QLabel* m_name;
    QLabel* m_adminBadge = nullptr;
    QLabel* m_unverifiedBadge = nullptr;
    QLabel* m_details;
};

// The users tab of the administration screen: the search over all accounts, the list of the matches in pages of
// 50, and the user dialog of each.
class UsersTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSearchDelayMs = 300;

    explicit UsersTab(AppScope& scope, QWidget* parent = nullptr);
    ~UsersTab() override;

    bool busy() const { return m_busy; }
    std::int64_t total() const { return m_total; }
    const std::vector<AdminUser>& users() const { return m_users; }
    std::optional<QString> error() const { return m_error; }

    AdminList* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* foundLabel() const { return m_found; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QPushButton* moreButton() const { return m_more; }
    QProgressBar* spinner() const { return m_spinner; }
    std::vector<AdminUserRow*> rows() const;

    QCoro::Task<> load(bool more = false);
    QCoro::Task<> openUser(AdminUser entry);

private:
    void onSearchChanged();
    void setBusy(bool busy);
    void showUsers(std::vector<AdminUser> added, bool replace);
    void addRows(std::vector<AdminUser> added, bool replace);
    void refresh();
    void retranslate();
    void loadPicture(AdminUserRow* row);

    AppScope& m_scope;
    std::vector<AdminUser> m_users;
    std::int64_t m_total = 0;
    bool m_busy = true;
    std::optional<QString> m_error;
    // Only the latest load of each kind applies: a first-page load supersedes every older load of either kind,
    // and a next page is added only to the list it was asked for. Without that an older search answering after a
    // newer one would fill the list with users of a query no longer in the field.
    LatestWork m_firstPage{this};
    LatestWork m_nextPage{this};
    unsigned m_listGeneration = 0;
    unsigned m_busyTicket = 0;
    std::unique_ptr<Timer> m_searchTimer;

    AdminList* m_list;
    QLineEdit* m_search;
    QLabel* m_found;
    InlineMessage* m_errorLabel;
    QVBoxLayout* m_rows;
    QPushButton* m_more;
    QProgressBar* m_spinner;
};

} // namespace wb

#pragma once

#include "models/account.h"
#include "ui/account/requisite_form.h"
#include "ui/controls/avatar.h"
#include "ui/kit/page_frame.h"
#include "ui/kit/picked_image.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QNetworkAccessManager;
class QVBoxLayout;
class QAbstractButton;

namespace wb {

class AppScope;
class StatusView;
struct AccountValue;

// A picked avatar made ready for upload: decoded, scaled to fit 1024 × 1024 and encoded in the format its name
// says. Throws when the file is no picture this build can read.
using AvatarUpload = PreparedPicture;
AvatarUpload prepareAvatar(const QString& path);

// The signed-in user's account: avatar and full name, the legal status with its requisites, links to the
// documents, administration, privacy policy and support, and the deletion of the account. Everything shown
// comes from the cached account document; every change goes to the server and its answer replaces that document.
class ProfilePage : public PageFrame
{
    Q_OBJECT

public:
    // Chooses the picture for the avatar; an empty path means the user cancelled. Tests replace it, so no
    // modal file dialog ever opens there.
    using ImageChooser = std::function<QString(QWidget* parent)>;
    static void setImageChooser(ImageChooser chooser);

    explicit ProfilePage(AppScope& scope, QWidget* parent = nullptr);
    ~ProfilePage() override;

    const std::optional<QString>& legalStatus() const { return m_legalStatus; }
    bool filled() const { return m_filled; }
    // Whether the form holds an account document that read, the only state in which it may be saved.
    bool canSave() const;
    bool saving() const { return m_saving; }
    bool uploading() const { return m_uploading; }

    StatusView* status() const { return m_status; }
    Avatar* avatar() const { return m_avatar; }
    QLineEdit* fullNameField() const { return m_fullName; }
    QComboBox* statusChoice() const { return m_statusChoice; }
    // The field of a requisite key, once it exists (it is kept while its key is not shown).
    QLineEdit* requisiteField(const QString& key) const;
    // The requisite keys whose fields are shown, in order.
    QStringList shownRequisiteKeys() const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* avatarButton() const { return m_avatarButton; }
    QPushButton* avatarRemoveButton() const { return m_avatarRemove; }
    QLabel* displayNameLabel() const { return m_displayName; }
    QLabel* adminBadge() const { return m_badge; }
    QAbstractButton* adminLink() const { return m_adminLink; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    QWidget* buildAccountSection();
    QWidget* buildRequisitesSection();
    QWidget* buildMoreSection();
    QWidget* buildDeletionSection();
    void connectActions();
    void followAccount();
    void onAccount(const AccountValue& value);
    static QString unreadableText();
    void fill(const Account& account);
    // Takes a newer account document into the fields the user has not edited, so a save never sends back what
    // changed elsewhere meanwhile; what the user typed or chose stays.
    void refillUnedited(const Account& account);
    void showAccount(const Account& account);
    void setLegalStatus(std::optional<QString> status);
    void layoutRequisites();
    RequisiteRow& rowOf(const QString& key);
    void updateLetter();
    void loadPicture(const QString& url);
    void fetchPicture();
    void setSaving(bool saving);
    void setUploading(bool uploading);
    void restyle();
    void retranslate();

    QCoro::Task<> save();
    QCoro::Task<> pickAvatar();
    QCoro::Task<> removeAvatar();
    QCoro::Task<> deleteAccount();
    void openLink(const QString& address, bool mail);

    AppScope& m_scope;
    std::optional<QString> m_legalStatus;
    bool m_filled = false;
    // What the fields were last filled with from an account document: a field whose text still reads so has not
    // been edited. Whether the user has chosen a legal status since.
    QString m_filledName;
    std::map<QString, QString> m_filledRequisites;
    bool m_statusChosen = false;
    bool m_saving = false;
    bool m_uploading = false;
    QString m_displayNameText;
    QString m_pictureUrl;

    StatusView* m_status;
    QWidget* m_content;
    Avatar* m_avatar;
    QLabel* m_displayName;
    QLabel* m_badge;
    QPushButton* m_avatarButton;
    QPushButton* m_avatarRemove;
    QLabel* m_fullNameLabel;
    QLineEdit* m_fullName;
    QLabel* m_fullNameHint;
    QLabel* m_statusLabel;
    QComboBox* m_statusChoice;
    QVBoxLayout* m_requisites;
    std::map<QString, RequisiteRow> m_rows;
    QPushButton* m_save;
    QAbstractButton* m_documentsLink;
    QAbstractButton* m_adminLink;
    QAbstractButton* m_privacyLink;
    QAbstractButton* m_supportLink;
    QPushButton* m_delete;
};

} // namespace wb

/*
 * The profile screen: it builds four sections inside a StatusView, then follows the account
 * notifier so that loading, an error, the offline state, an unreadable document or the form is
 * shown. The first readable document fills the form once. Later documents only refresh the
 * read-only parts through showAccount, and an avatar call's answer also goes through
 * refillUnedited. Requisite rows are made on demand by rowOf, kept in m_rows and shown or hidden
 * by layoutRequisites according to the legal status. The server calls are coroutines holding a
 * WorkGuard: once the guard no longer holds, they still update the cached document where the code
 * says so, but leave the widgets alone.
 */
#include "ui/account/profile_page.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/link_tile.h"
#include "ui/account/profile_links.h"
#include "ui/kit/error_text.h"
#include "ui/kit/format.h"
#include "ui/kit/page_section.h"
#include "ui/kit/server_call.h"
#include "ui/kit/server_url.h"
#include "models/errors.h"

#include "data/account_api.h"
#include "data/api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "platform/app_config.h"
#include "platform/async.h"
#include "state/account_notifier.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/status_view.h"
#include "ui/kit/work_guard.h"
#include "ui/kit/remote_pictures.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include "ui/controls/avatar.h"
#include "ui/controls/wheel_guard.h"
#include "ui/controls/whole_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace wb {

namespace {

// The square box prepareAvatar scales a picked picture into, in pixels on each side.
constexpr int kAvatarBox = 1024;
// The avatar circle's diameter in pixels.
constexpr int kAvatarDiameter = 72;

// Upper-cases the first grapheme cluster rather than the first code unit, so a letter followed by
// a combining mark, or a character stored as a surrogate pair, stays whole. For example, "e"
// followed by a combining acute accent gives a boundary at 2, so left(2) keeps both. An empty text
// gives an empty string.
QString firstCharacterUpper(const QString& text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    // toNextBoundary gives -1 when it finds no boundary; the fallback then takes one code unit.
    return text.left(end > 0 ? end : 1).toUpper();
}

} // namespace

// ----- the avatar ---------------------------------------------------------------------------------------------

AvatarUpload prepareAvatar(const QString& path)
{
    return preparePictureFile(path, PictureFit::box(kAvatarBox));
}

namespace {

// A function-local static, so one chooser is shared by every ProfilePage and outlives any of them.
// An empty std::function means the file dialog is used (see pickAvatar).
ProfilePage::ImageChooser& avatarChooser()
{
    static ProfilePage::ImageChooser chooser;
    return chooser;
}

// The dialog's title and the filter's label use the same translated text. QFileDialog returns an
// empty string when the user cancels, which pickAvatar treats as "nothing chosen".
QString chooseAvatarFile(QWidget* parent)
{
    const QString filter =
        t(QStringLiteral("profile.avatarAdd")) +
        QStringLiteral(" (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.PNG *.JPG *.JPEG *.WEBP *.GIF *.BMP)");
    return QFileDialog::getOpenFileName(parent, t(QStringLiteral("profile.avatarAdd")), QString(), filter);
}

} // namespace

// ----- ProfilePage --------------------------------------------------------------------------------------------

void ProfilePage::setImageChooser(ImageChooser chooser)
{
    // Takes effect for pages already open too, since pickAvatar reads the shared chooser on every
    // click.
    avatarChooser() = std::move(chooser);
}

// The sections are built before connectActions because its connections use the buttons they
// create. followAccount comes last because restyle, retranslate and onAccount touch every widget,
// and it renders the current cached value at once.
ProfilePage::ProfilePage(AppScope& scope, QWidget* parent)
    : PageFrame(PageFrame::titled(QStringLiteral("account"), translated("nav.profile")), parent), m_scope(scope)
{
    setObjectName(QStringLiteral("profilePage"));
    setAutoFillBackground(true);

    m_status = new StatusView(QStringLiteral("profile"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("profileContent"));
    auto* sections = new QVBoxLayout(m_content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);
    sections->addWidget(buildAccountSection());
    sections->addWidget(buildRequisitesSection());
    sections->addWidget(buildMoreSection());
    sections->addWidget(buildDeletionSection());
    // The content is handed to the status view and appears only when onAccount calls showContent.
    m_status->addContent(m_content);
    addChild(m_status);

    connectActions();
    followAccount();
}

// The picture, the name shown, the admin badge, the picture's buttons and the full name.
QWidget* ProfilePage::buildAccountSection()
{
    auto* identity = new QWidget;
    auto* identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(16);
    m_avatar = new Avatar(kAvatarDiameter, identity);
    m_avatar->setObjectName(QStringLiteral("profileAvatar"));
    m_avatar->setLetterFont(26, QFont::Black);
    // The letter stays under the picture: a transparent one shows it through.
    m_avatar->setMarkUnderPicture(true);
    identityRow->addWidget(m_avatar, 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    m_displayName = new QLabel(identity);
    m_displayName->setObjectName(QStringLiteral("profileDisplayName"));
    m_displayName->setTextFormat(Qt::PlainText);
    m_displayName->setFont(wbFont(15, QFont::Bold));
    m_displayName->setWordWrap(true);
    who->addWidget(m_displayName);
    m_badge = new QLabel(identity);
    m_badge->setObjectName(QStringLiteral("profileAdminBadge"));
    m_badge->setFont(wbFont(12, QFont::DemiBold));
    who->addWidget(m_badge);
    who->addSpacing(8);
    auto* avatarButtons = new QHBoxLayout;
    avatarButtons->setSpacing(8);
    m_avatarButton = new QPushButton(identity);
    m_avatarButton->setObjectName(QStringLiteral("profileAvatarButton"));
    m_avatarRemove = new QPushButton(identity);
    m_avatarRemove->setObjectName(QStringLiteral("profileAvatarRemove"));
    m_avatarRemove->setProperty("kind", QStringLiteral("text"));
    avatarButtons->addWidget(m_avatarButton);
    avatarButtons->addWidget(m_avatarRemove);
    avatarButtons->addStretch(1);
    who->addLayout(avatarButtons);
    identityRow->addLayout(who, 1);

    auto* nameBox = new QWidget;
    auto* nameCol = new QVBoxLayout(nameBox);
    nameCol->setContentsMargins(0, 16, 0, 0);
    nameCol->setSpacing(6);
    m_fullNameLabel = new QLabel(nameBox);
    m_fullNameLabel->setFont(wbFont(13, QFont::DemiBold));
    m_fullName = new QLineEdit(nameBox);
    holdWholeText(m_fullName);
    m_fullName->setObjectName(QStringLiteral("profileFullName"));
    // The buddy lets the label's mnemonic move focus to the edit.
    m_fullNameLabel->setBuddy(m_fullName);
    m_fullNameHint = new QLabel(nameBox);
    m_fullNameHint->setFont(wbFont(12));
    m_fullNameHint->setWordWrap(true);
    nameCol->addWidget(m_fullNameLabel);
    nameCol->addWidget(m_fullName);
    nameCol->addWidget(m_fullNameHint);
    // The avatar's letter follows the name as it is typed, not only the saved one.
    connect(m_fullName, &QLineEdit::textChanged, this, [this] { updateLetter(); });

    return new PageSection(translated("profile.title"), std::nullopt, nullptr, {identity, nameBox});
}

// The legal status, the requisite fields it asks for and the save button.
QWidget* ProfilePage::buildRequisitesSection()
{
    auto* statusBox = new QWidget;
    auto* statusCol = new QVBoxLayout(statusBox);
    statusCol->setContentsMargins(0, 0, 0, 0);
    statusCol->setSpacing(6);
    m_statusLabel = new QLabel(statusBox);
    m_statusLabel->setFont(wbFont(13, QFont::DemiBold));
    m_statusChoice = new QComboBox(statusBox);
    keepWheelForFocused(m_statusChoice);
    m_statusChoice->setObjectName(QStringLiteral("profileLegalStatus"));
    m_statusLabel->setBuddy(m_statusChoice);
    // Index 0 is the "no status" entry with empty data. The activated handler and setLegalStatus
    // both map it to std::nullopt, and retranslate starts at 1, so this entry's text stays empty.
    m_statusChoice->addItem(QString(), QString());
    // One entry per status that requisiteFieldsByStatus knows, with the status key as item data.
    // The visible texts are set in retranslate.
    for (const auto& entry : requisiteFieldsByStatus())
        m_statusChoice->addItem(QString(), entry.first);
    statusCol->addWidget(m_statusLabel);
    statusCol->addWidget(m_statusChoice);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex. So
    // m_statusChosen records a choice by the user, after which refillUnedited no longer takes the
    // status from a newer document.
    connect(m_statusChoice, &QComboBox::activated, this, [this](int index) {
        const QString status = m_statusChoice->itemData(index).toString();
        m_statusChosen = true;
        setLegalStatus(status.isEmpty() ? std::nullopt : std::optional<QString>(status));
    });

    auto* fieldsBox = new QWidget;
    fieldsBox->setObjectName(QStringLiteral("profileRequisites"));
    // The column that rowOf appends new rows to and that layoutRequisites reorders.
    m_requisites = new QVBoxLayout(fieldsBox);
    m_requisites->setContentsMargins(0, 0, 0, 0);
    m_requisites->setSpacing(10);

    auto* saveRow = new QWidget;
    auto* saveLayout = new QHBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, 6, 0, 0);
    m_save = new QPushButton(saveRow);
    m_save->setObjectName(QStringLiteral("profileSave"));
    m_save->setProperty("kind", QStringLiteral("filled"));
    saveLayout->addWidget(m_save);
    saveLayout->addStretch(1);

    return new PageSection(translated("profile.requisites"), translated("profile.requisitesHint"), nullptr,
                           {statusBox, fieldsBox, saveRow});
}

// Links to the documents, the administration, the privacy policy and the support.
QWidget* ProfilePage::buildMoreSection()
{
    auto* links = new QWidget;
    auto* linkCol = new QVBoxLayout(links);
    linkCol->setContentsMargins(0, 0, 0, 0);
    linkCol->setSpacing(2);
    m_documentsLink = new LinkTile("receipt", QStringLiteral("profileDocumentsLink"), links);
    m_adminLink = new LinkTile("badge", QStringLiteral("profileAdminLink"), links);
    m_privacyLink = new LinkTile("shield", QStringLiteral("profilePrivacyLink"), links);
    m_supportLink = new LinkTile("mail", QStringLiteral("profileSupportLink"), links);
    for (QAbstractButton* link : {m_documentsLink, m_adminLink, m_privacyLink, m_supportLink})
        linkCol->addWidget(link);
    return new PageSection(translated("profile.more"), std::nullopt, nullptr, {links});
}

QWidget* ProfilePage::buildDeletionSection()
{
    auto* dangerRow = new QWidget;
    auto* dangerLayout = new QHBoxLayout(dangerRow);
    dangerLayout->setContentsMargins(0, 0, 0, 0);
    m_delete = new QPushButton(dangerRow);
    m_delete->setObjectName(QStringLiteral("profileDelete"));
    dangerLayout->addWidget(m_delete);
    dangerLayout->addStretch(1);
    return new PageSection(translated("profile.danger"), translated("profile.deleteHint"), nullptr, {dangerRow});
}

void ProfilePage::connectActions()
{
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Ignores a click while a save runs; save checks m_saving again itself.
        if (!m_saving)
            detach(save());
    });
    connect(m_avatarButton, &QPushButton::clicked, this, [this] {
        // A second upload cannot start while one is running; setUploading also disables the
        // button.
        if (!m_uploading)
            detach(pickAvatar());
    });
    connect(m_avatarRemove, &QPushButton::clicked, this, [this] { detach(removeAvatar()); });
    connect(m_delete, &QPushButton::clicked, this, [this] { detach(deleteAccount()); });
    // With no current Shell the click does nothing.
    connect(m_documentsLink, &QAbstractButton::clicked, this, [] {
        if (Shell* shell = Shell::current())
            shell->pushNamed(QStringLiteral("/documents"));
    });
    connect(m_adminLink, &QAbstractButton::clicked, this, [] {
        if (Shell* shell = Shell::current())
            shell->pushNamed(QStringLiteral("/admin"));
    });
    // openLink checks the configured address first; one that does not pass opens nothing.
    connect(m_privacyLink, &QAbstractButton::clicked, this, [this] { openLink(AppConfig::privacyPolicyUrl(), false); });
    connect(m_supportLink, &QAbstractButton::clicked, this, [this] { openLink(AppConfig::supportEmail(), true); });
}

// Everything shown follows the cached account document, the theme and the language.
void ProfilePage::followAccount()
{
    AccountNotifier& account = m_scope.account();
    // Every change of the cached document re-renders the page through onAccount.
    connect(&account, &AccountNotifier::changed, this, [this](const AccountValue& now) { onAccount(now); });
    // Another part of the app may mark a picture address stale. If it is the one this page shows,
    // the picture is fetched again.
    connect(&RemotePictures::instance(), &RemotePictures::stale, this, [this](const QString& url) {
        if (url == m_pictureUrl)
            fetchPicture();
    });
    // On a theme or language change the page restyles and then retranslates; retranslate also
    // re-renders the account texts.
    followThemeAndLanguage(this, [this] {
        restyle();
        retranslate();
    });
    restyle();
    retranslate();
    // Renders what the cache holds now, without waiting for the next change.
    onAccount(account.value());
}

ProfilePage::~ProfilePage() = default;

// Null for a key whose row was never made; a row that exists is returned even while it is hidden.
QLineEdit* ProfilePage::requisiteField(const QString& key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->second.edit;
}

// Walks the keys in the current status's order and skips those without a row or with a hidden row.
QStringList ProfilePage::shownRequisiteKeys() const
{
    QStringList shown;
    for (const QString& key : requisiteKeysFor(m_legalStatus)) {
        const auto it = m_rows.find(key);
        if (it != m_rows.end() && !it->second.row->isHidden())
            shown << key;
    }
    return shown;
}

// The checks run in order: loading first, then an error, then no document, then an unreadable one.
// Only a readable document reaches the form. fill does its work only the first time, so later
// documents refresh only the display.
void ProfilePage::onAccount(const AccountValue& value)
{
    if (value.loading) {
        m_status->showLoading();
        return;
    }
    if (value.hasError()) {
        m_status->showError(errorText(value.error));
        return;
    }
    if (!value.data) {
        m_status->showEmpty(t(QStringLiteral("profile.offline")));
        return;
    }
    if (!value.data->readable) {
        m_status->showError(unreadableText());
        return;
    }
    fill(*value.data);
    showAccount(*value.data);
    m_status->showContent(m_content);
}

// Runs once per page. It records what each field was filled with, as the baseline refillUnedited
// compares against. A row is made for every field in the document, even one its status does not
// show; setLegalStatus then hides such rows.
void ProfilePage::fill(const Account& account)
{
    if (m_filled)
        return;
    m_filled = true;
    m_filledName = account.fullName;
    m_fullName->setText(m_filledName);
    for (const Requisite& field : account.requisites.fields) {
        m_filledRequisites[field.key] = field.value;
        rowOf(field.key).edit->setText(field.value);
    }
    setLegalStatus(account.requisites.legalStatus);
}

// For example, the name was filled as "Ann" and the user typed "Anna". A newer document saying
// "Ann B" leaves "Anna" in the field but makes "Ann B" the baseline. A later "Ann C" still leaves
// "Anna", since the text differs from the baseline. Does nothing before the first fill.
void ProfilePage::refillUnedited(const Account& account)
{
    if (!m_filled)
        return;
    // A key the last document did not have compares with the empty string, so an empty field for
    // such a key counts as unedited.
    const auto untouched = [this](const QString& key, const QLineEdit* edit) {
        const auto it = m_filledRequisites.find(key);
        return edit->text() == (it == m_filledRequisites.end() ? QString() : it->second);
    };
    const QString name = account.fullName;
    if (m_fullName->text() == m_filledName)
        m_fullName->setText(name);
    // The baseline moves to the new document even when the field was edited, so the next
    // comparison is against what the server last said.
    m_filledName = name;
    std::map<QString, QString> texts;
    for (const Requisite& field : account.requisites.fields)
        texts[field.key] = field.value;
    const std::optional<QString>& status = account.requisites.legalStatus;
    // A key the newer document no longer has empties its field, as a fresh screen would show it.
    for (auto& [key, row] : m_rows) {
        if (!texts.contains(key) && untouched(key, row.edit))
            row.edit->setText(QString());
    }
    // rowOf makes a row for any new key, so rows only accumulate and are never removed from
    // m_rows.
    for (const auto& [key, text] : texts) {
        RequisiteRow& row = rowOf(key);
        if (untouched(key, row.edit))
            row.edit->setText(text);
    }
    m_filledRequisites = std::move(texts);
    // The status follows the document until the user picks one. Otherwise the layout is redone
    // anyway, because the loop above may have made rows that must be placed or hidden.
    if (!m_statusChosen)
        setLegalStatus(status);
    else
        layoutRequisites();
    // The name field may have changed, and the letter depends on it.
    updateLetter();
}

void ProfilePage::showAccount(const Account& account)
{
    const QString& email = account.email;
    // The email is shown when the account has one, the username otherwise.
    m_displayNameText = email.isEmpty() ? account.username : email;
    m_displayName->setText(m_displayNameText);
    const bool admin = account.isAdmin;
    m_badge->setVisible(admin);
    // The administration link shows only for an admin, matching the badge.
    m_adminLink->setVisible(admin);
    const QString& avatarPath = account.avatarUrl;
    const bool hasAvatar = !avatarPath.isEmpty();
    m_avatarRemove->setVisible(hasAvatar);
    m_avatarButton->setText(
        t(hasAvatar ? QStringLiteral("profile.avatarChange") : QStringLiteral("profile.avatarAdd")));
    // An account without an avatar gets an empty address: loadPicture then clears the picture and
    // fetchPicture does nothing, so only the letter shows.
    loadPicture(hasAvatar ? serverUrl(m_scope.api(), avatarPath) : QString());
    updateLetter();
}

void ProfilePage::loadPicture(const QString& url)
{
    // The same address is not fetched again on every document. This also keeps the current picture
    // in place across renders.
    if (url == m_pictureUrl)
        return;
    m_pictureUrl = url;
    // The old picture is cleared first, so it does not stay up while the new one loads.
    m_avatar->setPicture({});
    fetchPicture();
}

void ProfilePage::fetchPicture()
{
    if (m_pictureUrl.isEmpty())
        return;
    // The address is copied into the callback, so the callback compares what it asked for with
    // what the page wants when the answer arrives.
    const QString url = m_pictureUrl;
    RemotePictures::instance().fetch(url, this, [this, url](const QPixmap& picture) {
        // Only the picture of the current document counts; an older one arriving late is dropped.
        if (url == m_pictureUrl)
            m_avatar->setPicture(picture);
    });
}

void ProfilePage::updateLetter()
{
    // Spaces typed before the name would leave the circle blank.
    const QString name = m_fullName->text().trimmed();
    // A blank name falls back to the display name, so the circle gets a letter as long as either
    // has text.
    m_avatar->setLetter(firstCharacterUpper(name.isEmpty() ? m_displayNameText.trimmed() : name));
}

// Makes a key's row the first time it is asked for and appends it to the column. The returned
// reference points into a std::map, whose elements stay where they are when other keys are added
// later.
RequisiteRow& ProfilePage::rowOf(const QString& key)
{
    auto it = m_rows.find(key);
    if (it != m_rows.end())
        return it->second;
    RequisiteRow row = makeRequisiteRow(key);
    m_requisites->addWidget(row.row);
    return m_rows.emplace(key, row).first->second;
}

// The stored status is kept as given even when the combo does not list it. findData then gives -1,
// or 0 for the empty entry, and the combo shows "no status". requisiteKeysFor(m_legalStatus) still
// decides which fields show.
void ProfilePage::setLegalStatus(std::optional<QString> status)
{
    m_legalStatus = std::move(status);
    int index = 0;
    if (m_legalStatus) {
        const int found = m_statusChoice->findData(*m_legalStatus);
        index = found > 0 ? found : 0;
    }
    m_statusChoice->setCurrentIndex(index);
    layoutRequisites();
}

// Rows whose keys the status does not list are hidden and taken out of the column. They stay in
// m_rows, so their texts survive a switch back to a status that shows them.
void ProfilePage::layoutRequisites()
{
    const QStringList keys = requisiteKeysFor(m_legalStatus);
    for (auto& [key, row] : m_rows) {
        if (!keys.contains(key)) {
            row.row->hide();
            m_requisites->removeWidget(row.row);
        }
    }
    // The shown fields go back into the column in the status's order; the others keep their texts hidden.
    for (int i = 0; i < keys.size(); ++i) {
        // rowOf may make the row here, appending it; removing and reinserting at i then places the
        // rows at positions 0, 1, 2… in the status's order.
        RequisiteRow& row = rowOf(keys[i]);
        m_requisites->removeWidget(row.row);
        m_requisites->insertWidget(i, row.row);
        row.row->show();
    }
    // Tab goes from the status through the fields it shows, in their order, and on to Save. A field made when
    // its status was first chosen would otherwise come last in the window, after the links and the deletion,
    // and the key after the status would reach Save, where a space meant for the field saves the form.
    QWidget* before = m_statusChoice;
    for (const QString& key : keys) {
        QWidget* edit = rowOf(key).edit;
        QWidget::setTabOrder(before, edit);
        before = edit;
    }
    QWidget::setTabOrder(before, m_save);
}

// Also changes the button's text; retranslate reads m_saving to keep it right after a language
// change.
void ProfilePage::setSaving(bool saving)
{
    m_saving = saving;
    setControlEnabled(m_save, !saving);
    m_save->setText(t(saving ? QStringLiteral("common.saving") : QStringLiteral("common.save")));
}

void ProfilePage::setUploading(bool uploading)
{
    m_uploading = uploading;
    setControlEnabled(m_avatarButton, !uploading);
}

// Colors come from the current theme. The rows made so far get the muted label color; a row made
// later gets its look from makeRequisiteRow.
void ProfilePage::restyle()
{
    const WbColors& c = wb();
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    m_fullNameLabel->setStyleSheet(muted);
    m_fullNameHint->setStyleSheet(muted);
    m_statusLabel->setStyleSheet(muted);
    m_badge->setStyleSheet(QStringLiteral("color: %1;").arg(c.accentText.name()));
    for (auto& [key, row] : m_rows)
        row.label->setStyleSheet(muted);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px "
                                           "solid %1; } QPushButton:hover { background-color: %2; }")
                                .arg(c.danger.name(), c.dangerBg.name()));
    // Schedules a repaint of the avatar under the new theme.
    m_avatar->update();
}

void ProfilePage::retranslate()
{
    m_fullNameLabel->setText(t(QStringLiteral("profile.fullName")));
    m_fullNameHint->setText(t(QStringLiteral("profile.fullNameHint")));
    m_statusLabel->setText(t(QStringLiteral("req.legal_status")));
    // Starts at 1 to skip the "no status" entry. Each text comes from the "req.status." key plus
    // the status stored as item data.
    for (int i = 1; i < m_statusChoice->count(); ++i) {
        const QString key = QStringLiteral("req.status.") + m_statusChoice->itemData(i).toString();
        m_statusChoice->setItemText(i, t(key));
    }
    for (auto& [key, row] : m_rows)
        row.label->setText(requisiteLabel(key));
    m_badge->setText(t(QStringLiteral("admin.badge")));
    m_avatarRemove->setText(t(QStringLiteral("profile.avatarRemove")));
    m_save->setText(t(m_saving ? QStringLiteral("common.saving") : QStringLiteral("common.save")));
    m_documentsLink->setText(t(QStringLiteral("nav.documents")));
    m_adminLink->setText(t(QStringLiteral("nav.admin")));
    m_privacyLink->setText(t(QStringLiteral("profile.privacy")));
    // The support link's text includes the configured address.
    m_supportLink->setText(
        t(QStringLiteral("profile.support"), {{QStringLiteral("email"), AppConfig::supportEmail()}}));
    m_delete->setText(t(QStringLiteral("profile.delete")));
    // Once the form is filled and the document reads, only the display is refreshed, since fill
    // would do nothing. Otherwise onAccount redraws the loading, error or empty state in the new
    // language.
    const AccountValue& value = m_scope.account().value();
    if (value.data && value.data->readable && m_filled)
        showAccount(*value.data);
    else
        onAccount(value);
}

// An address that the chosen check refuses is ignored without any message.
void ProfilePage::openLink(const QString& address, bool mail)
{
    if (const std::optional<QUrl> url = mail ? supportMailLink(address) : privacyPolicyLink(address))
        QDesktopServices::openUrl(*url);
}

// ----- the server calls ---------------------------------------------------------------------------------------

QString ProfilePage::unreadableText()
{
    return errorText(TypeError("account: the document does not read"));
}

// The form must have been filled, and the cached document must be neither loading nor an error,
// and must exist and read.
bool ProfilePage::canSave() const
{
    const AccountValue& value = m_scope.account().value();
    return m_filled && !value.loading && !value.hasError() && value.data && value.data->readable;
}

QCoro::Task<> ProfilePage::save()
{
    // The fields hold the account only while its document read; otherwise there is nothing to save over it.
    if (m_saving || !canSave())
        co_return;
    setSaving(true);
    Requisites requisites;
    requisites.legalStatus = m_legalStatus;
    // Only the keys of the current status are sent, trimmed. Texts kept in hidden rows stay out of
    // the request.
    for (const QString& key : requisiteKeysFor(m_legalStatus))
        requisites.set(key, rowOf(key).edit->text().trimmed());
    const QString fullName = m_fullName->text().trimmed();

    // The guard is checked after each wait: once it no longer holds, no widget of the page is
    // touched.
    const WorkGuard guard(this);
    // The notifier is taken before the wait, so updating it afterwards does not go through the
    // page.
    AccountNotifier* account = &m_scope.account();
    auto saving = serverCall(m_scope.accountApi().updateProfile(fullName, std::move(requisites)));
    CallResult<Account> answer = co_await std::move(saving);
    if (answer && !answer->readable) {
        // The change may have been made, but the answer does not say what the account now holds: the fields stay
        // as typed, the cached document as it was, and the user is told.
        if (guard)
            showSnack(unreadableText());
    } else if (answer) {
        // The cached document follows the server whether or not the screen is still there.
        account->set(std::move(*answer));
        if (guard)
            showSnack(t(QStringLiteral("profile.saved")));
    } else if (guard) {
        // The stored failure is rethrown only to find out its type; a server refusal naming a
        // field is reported with that field's label.
        try {
            std::rethrow_exception(answer.failure());
        } catch (const ApiException& e) {
            if (const std::optional<QString> field = e.refusedField())
                showSnack(
                    t(QStringLiteral("profile.invalidField"), {{QStringLiteral("field"), requisiteLabel(*field)}}));
            else
                showSnack(errorText(e));
        } catch (...) {
            // Anything but a server answer ends the save quietly.
        }
    }
    // The save button comes back only while the guard holds.
    if (guard)
        setSaving(false);
}

QCoro::Task<> ProfilePage::pickAvatar()
{
    const ImageChooser& chooser = avatarChooser();
    // A chooser set through setImageChooser takes the place of the file dialog. An empty path,
    // from either, ends the call before anything is sent.
    const QString path = chooser ? chooser(this) : chooseAvatarFile(this);
    if (path.isEmpty())
        co_return;
    const WorkGuard guard(this);
    // The pointers below are taken before any wait, so later steps do not reach them through the
    // page.
    setUploading(true);
    AccountApi* api = &m_scope.accountApi();
    const Api* base = &m_scope.api();
    AccountNotifier* account = &m_scope.account();
    auto uploading = serverCall([&]() -> QCoro::Task<std::optional<Account>> {
        // Decoding and scaling a large photo takes a while; the window keeps answering meanwhile.
        auto preparing = QtConcurrent::run([path] { return prepareAvatar(path); });
        AvatarUpload upload = co_await std::move(preparing);
        // An empty optional here means nothing was sent, which the outer code tells apart from an
        // answer or a failure.
        if (!guard)
            co_return std::nullopt;
        auto pending = api->uploadAvatar(std::move(upload.bytes), upload.contentType);
        co_return co_await std::move(pending);
    });
    CallResult<std::optional<Account>> uploaded = co_await std::move(uploading);
    // Nothing was sent when the screen went while the picture was prepared.
    if (uploaded && !*uploaded)
        co_return;
    // A failure becomes an empty answer; the failure itself is read again only for the message.
    std::optional<Account> answer = uploaded ? std::move(*uploaded) : std::optional<Account>();
    const bool readable = answer && answer->readable;
    if (readable) {
        // The server may keep the address and change the picture behind it: whatever was fetched from it is
        // old now, here, in the header and wherever else it shows.
        if (const QString path = answer->avatarUrl; !path.isEmpty())
            RemotePictures::instance().refresh(serverUrl(*base, path));
        if (guard)
            refillUnedited(*answer);
        // The cache is updated even when the guard no longer holds.
        account->set(std::move(answer));
    }
    if (!guard)
        co_return;
    // Ordered so that a failed call and an unreadable answer get different messages, and a
    // readable answer none.
    if (!answer)
        showSnack(errorText(uploaded.failure()));
    else if (!readable)
        showSnack(unreadableText());
    setUploading(false);
}

QCoro::Task<> ProfilePage::removeAvatar()
{
    const WorkGuard guard(this);
    // The address is taken before the call, because setting the new document changes m_pictureUrl
    // through showAccount.
    const QString removedUrl = m_pictureUrl;
    AccountNotifier* account = &m_scope.account();
    auto removing = serverCall(m_scope.accountApi().deleteAvatar());
    CallResult<Account> answer = co_await std::move(removing);
    const bool readable = answer && answer->readable;
    if (readable) {
        // A picture uploaded later may come back under the address of the one removed now.
        if (!removedUrl.isEmpty())
            RemotePictures::instance().refresh(removedUrl);
        if (guard)
            refillUnedited(*answer);
        account->set(std::move(*answer));
    }
    if (!guard)
        co_return;
    if (!answer)
        showSnack(errorText(answer.failure()));
    else if (!readable)
        showSnack(unreadableText());
}

QCoro::Task<> ProfilePage::deleteAccount()
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return;
    const WorkGuard guard(this);
    // The dialog's answer is a QVariant. Only a string counts as a password; any other answer,
    // such as a cancelled dialog, ends the deletion.
    auto asking = shell->showDialog(new DeleteAccountDialog);
    const QVariant answer = co_await std::move(asking);
    if (!guard || answer.typeId() != QMetaType::QString)
        co_return;
    const QString password = answer.toString();
    AuthNotifier* auth = &m_scope.auth();
    try {
        auto pending = m_scope.accountApi().deleteAccount(password);
        co_await std::move(pending);
    } catch (const ApiException& e) {
        if (guard) {
            // The status decides the message: 403 reports a wrong password, 409 that the account
            // is the last admin, any other status the general error text.
            if (e.status == 403)
                showSnack(t(QStringLiteral("profile.wrongPassword")));
            else if (e.status == 409)
                showSnack(t(QStringLiteral("profile.lastAdmin")));
            else
                showSnack(errorText(e));
        }
        co_return;
    } catch (...) {
        co_return;
    }
    // The account is gone on the server: nothing of it may stay here, whether or not the screen is still open.
    auto forgetting = auth->forget();
    co_await std::move(forgetting);
    if (!guard)
        co_return;
    // Only the board's route is left; its sign-in gate shows the login screen now.
    if (Shell* current = Shell::current())
        current->resetTo(QStringLiteral("/"));
}

} // namespace wb

#pragma once

#include "data/app_db.h"
#include "models/records.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace wb {

class AccountApi;
class AdsApi;
class SurveyApi;
class ReportsApi;
class AdminApi;
class AccountNotifier;
class Api;
class AuthNotifier;
class DocumentsApi;
class EmployerFilterNotifier;
class PrefsNotifier;
class PrefsStore;
class ProjectFilterNotifier;
class SecureStore;
class Store;
class SyncEngine;
class TimerSource;

// Owns every shared service of one run, each made on first use; screens read or watch them through it.
class AppScope : public QObject
{
    Q_OBJECT
public:
    // Replacements for tests and for start-up (the opened preferences store).
    struct Overrides
    {
        std::function<QString()> dataDirectory;
        QString apiBaseUrl;
        std::function<std::unique_ptr<SecureStore>()> secureStore;
        std::function<std::unique_ptr<PrefsStore>()> prefsStore;
        TimerSource* timers = nullptr;
    };

    AppScope();
    explicit AppScope(Overrides overrides, QObject* parent = nullptr);
    ~AppScope() override;

    // The scope of the running application, when one exists (set by the start-up code).
    static AppScope* current();
    static void setCurrent(AppScope* scope);

    Api& api();
    AccountApi& accountApi();
    SurveyApi& surveyApi();
    AdsApi& adsApi();
    ReportsApi& reportsApi();
    AdminApi& adminApi();
    DocumentsApi& documentsApi();
    SecureStore& secureStorage();
    AppDb& db();
    Store& store();
    SyncEngine& syncEngine();
    AuthNotifier& auth();
    AccountNotifier& account();
    PrefsStore& prefsStore();
    PrefsNotifier& prefs();
    TimerSource& timers();

    // Live lists: already listening; loading until the first result.
    LiveQuery<Task>* tasks();
    LiveQuery<Task>* archivedTasks();
    LiveQuery<Project>* projects();
    LiveQuery<Employer>* employers();

    EmployerFilterNotifier& employerFilter();
    ProjectFilterNotifier& projectFilter();

private:
    Overrides m_overrides;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<AccountApi> m_accountApi;
    std::unique_ptr<SurveyApi> m_surveyApi;
    std::unique_ptr<AdsApi> m_adsApi;
    std::unique_ptr<ReportsApi> m_reportsApi;
    std::unique_ptr<AdminApi> m_adminApi;
    std::unique_ptr<DocumentsApi> m_documentsApi;
    std::unique_ptr<SecureStore> m_secureStore;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<SyncEngine> m_syncEngine;
    std::unique_ptr<AuthNotifier> m_auth;
    std::unique_ptr<AccountNotifier> m_account;
    std::unique_ptr<PrefsStore> m_prefsStore;
    std::unique_ptr<PrefsNotifier> m_prefs;
    std::unique_ptr<EmployerFilterNotifier> m_employerFilter;
    std::unique_ptr<ProjectFilterNotifier> m_projectFilter;
};

} // namespace wb

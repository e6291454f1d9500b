/*
 * Builds each shared service lazily the first time its getter runs, passing along the services it
 * needs. Calling syncEngine() first therefore also creates the Api, the AppDb and the Store.
 * Overrides replace the timers, the API address, the data directory and the key and preference
 * stores; an empty address or an empty factory falls back to the default. A file-wide pointer
 * holds the scope that current() returns, and the destructor clears it while it still points here.
 */
#include "state/app_scope.h"

#include "data/account_api.h"
#include "data/ads_api.h"
#include "data/admin_api.h"
#include "data/api.h"
#include "data/documents_api.h"
#include "data/reports_api.h"
#include "data/store.h"
#include "data/survey_api.h"
#include "data/sync_engine.h"
#include "platform/app_config.h"
#include "platform/app_paths.h"
#include "platform/timer_source.h"
#include "state/account_notifier.h"
#include "state/auth_notifier.h"
#include "state/filter_notifier.h"
#include "state/prefs.h"
#include "state/secure_store.h"

namespace wb {

namespace {
// A function-local static, so the pointer exists before any scope is made and stays null until
// setCurrent is called.
AppScope*& currentScope()
{
    static AppScope* scope = nullptr;
    return scope;
}
} // namespace

AppScope::AppScope() : AppScope(Overrides{}) {}

AppScope::AppScope(Overrides overrides, QObject* parent) : QObject(parent), m_overrides(std::move(overrides)) {}

// After the body, members are destroyed in reverse order of declaration, so the notifiers go
// before the engine, store, database and Api they were given.
AppScope::~AppScope()
{
    // The engine's registered clean-up: nothing keeps running once the scope ends.
    if (m_syncEngine)
        m_syncEngine->dispose();
    // Cleared only when it is still this scope, so destroying a scope that was already replaced
    // leaves the newer one current.
    if (currentScope() == this)
        currentScope() = nullptr;
}

AppScope* AppScope::current()
{
    return currentScope();
}

void AppScope::setCurrent(AppScope* scope)
{
    currentScope() = scope;
}

TimerSource& AppScope::timers()
{
    // Not owned: a TimerSource given in the overrides must outlive the scope and every service
    // built with it.
    return m_overrides.timers ? *m_overrides.timers : TimerSource::system();
}

Api& AppScope::api()
{
    if (!m_api)
        m_api =
            std::make_unique<Api>(m_overrides.apiBaseUrl.isEmpty() ? AppConfig::apiBaseUrl() : m_overrides.apiBaseUrl);
    return *m_api;
}

AccountApi& AppScope::accountApi()
{
    if (!m_accountApi)
        m_accountApi = std::make_unique<AccountApi>(api());
    return *m_accountApi;
}

SurveyApi& AppScope::surveyApi()
{
    if (!m_surveyApi)
        m_surveyApi = std::make_unique<SurveyApi>(api());
    return *m_surveyApi;
}

AdsApi& AppScope::adsApi()
{
    if (!m_adsApi)
        m_adsApi = std::make_unique<AdsApi>(api());
    return *m_adsApi;
}

ReportsApi& AppScope::reportsApi()
{
    if (!m_reportsApi)
        m_reportsApi = std::make_unique<ReportsApi>(api());
    return *m_reportsApi;
}

AdminApi& AppScope::adminApi()
{
    if (!m_adminApi)
        m_adminApi = std::make_unique<AdminApi>(api());
    return *m_adminApi;
}

DocumentsApi& AppScope::documentsApi()
{
    if (!m_documentsApi)
        m_documentsApi = std::make_unique<DocumentsApi>(api());
    return *m_documentsApi;
}

SecureStore& AppScope::secureStorage()
{
    if (!m_secureStore)
        m_secureStore = m_overrides.secureStore ? m_overrides.secureStore() : std::make_unique<KeychainSecureStore>();
    return *m_secureStore;
}

AppDb& AppScope::db()
{
    if (!m_db)
        m_db = std::make_unique<AppDb>(m_overrides.dataDirectory ? m_overrides.dataDirectory
                                                                 : AppDb::DirectoryProvider(dataDirectory));
    return *m_db;
}

Store& AppScope::store()
{
    if (!m_store)
        m_store = std::make_unique<Store>(db());
    return *m_store;
}

SyncEngine& AppScope::syncEngine()
{
    if (!m_syncEngine)
        m_syncEngine = std::make_unique<SyncEngine>(api(), db(), store(), timers());
    return *m_syncEngine;
}

AuthNotifier& AppScope::auth()
{
    if (!m_auth)
        m_auth = std::make_unique<AuthNotifier>(
            api(), secureStorage(), db(), [this] { return &syncEngine(); }, &timers());
    return *m_auth;
}

AccountNotifier& AppScope::account()
{
    if (!m_account)
        m_account = std::make_unique<AccountNotifier>(auth(), api());
    return *m_account;
}

PrefsStore& AppScope::prefsStore()
{
    if (!m_prefsStore)
        m_prefsStore = m_overrides.prefsStore ? m_overrides.prefsStore() : std::make_unique<PrefsStore>();
    return *m_prefsStore;
}

PrefsNotifier& AppScope::prefs()
{
    if (!m_prefs)
        m_prefs = std::make_unique<PrefsNotifier>(prefsStore());
    return *m_prefs;
}

LiveQuery<Task>* AppScope::tasks()
{
    // Unlike the other getters, nothing is cached here: each call asks db() for a new watch and
    // starts it listening before returning it.
    auto* q = db().watchTasks();
    q->listen();
    return q;
}

LiveQuery<Task>* AppScope::archivedTasks()
{
    auto* q = db().watchArchivedTasks();
    q->listen();
    return q;
}

LiveQuery<Project>* AppScope::projects()
{
    auto* q = db().watchProjects();
    q->listen();
    return q;
}

LiveQuery<Employer>* AppScope::employers()
{
    auto* q = db().watchEmployers();
    q->listen();
    return q;
}

EmployerFilterNotifier& AppScope::employerFilter()
{
    if (!m_employerFilter)
        m_employerFilter = std::make_unique<EmployerFilterNotifier>(db());
    return *m_employerFilter;
}

ProjectFilterNotifier& AppScope::projectFilter()
{
    if (!m_projectFilter)
        m_projectFilter = std::make_unique<ProjectFilterNotifier>(db());
    return *m_projectFilter;
}

} // namespace wb

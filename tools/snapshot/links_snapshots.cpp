// The report links dialog (with links and a fresh password, empty, loading) and the client requisites dialog
// (filled, and with the error of a refused field), as the window shows them over a dimmed page.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "l10n/l10n_context.h"
#include "state/app_scope.h"
#include "ui/kit/format.h"
#include "ui/settings/employer_requisites_dialog.h"
#include "ui/settings/report_links_dialog.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace wb::snapshot {
namespace links_snapshots {

// Nothing here talks to the server: the links dialog shows a given state and the requisites dialog is never
// saved.
AppScope& linksScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        o.dataDirectory = [] { return dir->path(); };
        o.apiBaseUrl = QStringLiteral("https://app.workbloom.example/api");
        return new AppScope(o);
    }();
    return *scope;
}

Employer client()
{
    Employer e;
    e.uuid = QStringLiteral("e-acme");
    // id 5 matches the employer_id given to every link and the id in requisitesClient().
    e.id = 5;
    e.name = QStringLiteral("Acme Studio");
    return e;
}

ReportLink link(std::int64_t id, const char* token, const char* createdAt)
{
    // token and created_at are passed as strings and parsed by ReportLink::fromJson.
    return ReportLink::fromJson(Json{{"id", id}, {"employer_id", 5}, {"token", token}, {"created_at", createdAt}});
}

QWidget* linksDialog(ReportLinksState state)
{
    auto* dialog = new ReportLinksDialog(linksScope(), client());
    // preview puts the dialog straight into the given state without asking the server.
    dialog->preview(std::move(state));
    return new Backdrop(dialog);
}

ServerEmployer requisitesClient()
{
    // Every requisite field carries a value, so the dialog shows all its filled inputs.
    return ServerEmployer::fromJson(Json{{"id", 5},
                                         {"name", "Acme Studio"},
                                         {"requisites",
                                          {{"legal_name", "ООО «Акме Студио»"},
                                           {"inn", "7701234567"},
                                           {"kpp", "770101001"},
                                           {"ogrn", "1187746000000"},
                                           {"address", "125009, Москва, ул. Тверская, д. 7, офис 12"},
                                           {"contract", "№ 14/2024 от 15.01.2024"},
                                           {"country", "Россия"},
                                           {"email", "docs@acme.example"}}}});
}

const bool registered = [] {
    auto links = [](QWidget* w) { return renderSized(w, {660, 560}); };
    add({QStringLiteral("links_dialog"),
         [] {
             ReportLinksState state;
             state.loading = false;
             // The two timestamps use different forms, one in UTC with Z and one with fractional
             // seconds and an offset; fromJson must accept both.
             state.links = {link(12, "k3F9xQ2mLp7Va1Rt", "2024-05-07T09:05:12Z"),
                            link(9, "Zt81bNq0cWe4Ys5u", "2024-03-01T16:40:00.123456+03:00")};
             // The notice pairs a report path with a password.
             state.notice =
                 ReportLinkNotice{QStringLiteral("/report/k3F9xQ2mLp7Va1Rt"), QStringLiteral("pW7-rT2q-9xZk")};
             return linksDialog(std::move(state));
         },
         links});
    add({QStringLiteral("links_empty"),
         [] {
             ReportLinksState state;
             state.loading = false;
             return linksDialog(std::move(state));
         },
         links});
    // A default-constructed state; the two entries above set loading to false explicitly.
    add({QStringLiteral("links_loading"), [] { return linksDialog(ReportLinksState{}); }, links});

    auto requisites = [](QWidget* w) { return renderSized(w, {600, 1000}); };
    add({QStringLiteral("requisites_dialog"),
         [] {
             return static_cast<QWidget*>(new Backdrop(new EmployerRequisitesDialog(linksScope(), requisitesClient())));
         },
         requisites});
    add({QStringLiteral("requisites_field_error"),
         [] {
             auto* dialog = new EmployerRequisitesDialog(linksScope(), requisitesClient());
             // The error text comes from the invalidField key, with its field placeholder filled
             // with the label of inn.
             dialog->setErrorText(L10nContext::instance().t(QStringLiteral("profile.invalidField"),
                                                            {{QStringLiteral("field"), requisiteLabel(u"inn"_qs)}}));
             return static_cast<QWidget*>(new Backdrop(dialog));
         },
         requisites});
    return true;
}();

} // namespace links_snapshots
} // namespace wb::snapshot

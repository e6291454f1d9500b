#include "support/fake_documents_service.h"

#include "support/fake_replies.h"

#include "models/clock.h"
#include "support/fake_reports_service.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

namespace wb::test {

namespace {

using namespace replies;

// Real zones lie within UTC-12 and UTC+14; a day either way is a generous bound for a stand-in.
// Exactly "yyyy-MM-dd" naming a real day.
std::optional<QDate> isoDay(const Json& value)
{
    // Needs exactly ten characters with dashes at the fifth and eighth, so "2026-3-2" is refused;
    // QDate then rejects days that do not exist, such as "2026-02-30".
    if (!value.is_string())
        return std::nullopt;
    const std::string text = value.get<std::string>();
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A requisite that holds more than white space.
bool filled(const Json& requisites, const char* key)
{
    // Bytes at or below the space, tabs and newlines included, count as blank, so a value of only
    // spaces is not filled.
    const std::string value = text(requisites, key);
    return std::any_of(value.begin(), value.end(), [](unsigned char c) { return c > ' '; });
}

double hundredths(double value)
{
    // Rounds to hundredths: 1.3888 hours becomes 1.39.
    return std::round(value * 100.0) / 100.0;
}

// The keys of the user's requisites (`executor`) and the client's (`customer`) that a document of this format
// still lacks.
std::pair<Json, Json> missingFor(const Json& executor, const Json& customer, const std::string& format)
{
    // A user with neither a full nor a company name is asked for the one that suits
    // "legal_status": company_name for "ooo", full_name otherwise.
    Json user = Json::array(), client = Json::array();
    if (!filled(executor, "full_name") && !filled(executor, "company_name"))
        user.push_back(text(executor, "legal_status") == "ooo" ? "company_name" : "full_name");
    // For "ru", a user who has only a name and an INN still lacks account, bank_name and bik, and
    // a client with neither legal_name nor name lacks legal_name; any other format asks for
    // addresses, an IBAN or account, and the client's country instead.
    if (format == "ru") {
        for (const char* key : {"inn", "account", "bank_name", "bik"})
            if (!filled(executor, key))
                user.push_back(key);
        if (!filled(customer, "legal_name") && !filled(customer, "name"))
            client.push_back("legal_name");
        if (!filled(customer, "inn"))
            client.push_back("inn");
    } else {
        if (!filled(executor, "address"))
            user.push_back("address");
        if (!filled(executor, "iban") && !filled(executor, "account"))
            user.push_back("iban");
        for (const char* key : {"address", "country"})
            if (!filled(customer, key))
                client.push_back(key);
    }
    return {std::move(user), std::move(client)};
}

// --- Amounts in words ---

// 0: one (1, 21), 1: few (2-4, 22-24), 2: many (5-20, 25-30, 0).
int russianForm(std::int64_t n)
{
    // The last two digits decide first: 11 to 14 take the many form although they end in 1 to 4,
    // so 21 gives 0, 23 gives 1 and 112 gives 2.
    const std::int64_t lastTwo = n % 100, last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return 2;
    if (last == 1)
        return 0;
    if (last >= 2 && last <= 4)
        return 1;
    return 2;
}

// 1..999 in Russian; `feminine` for the thousands.
std::string russianHundreds(int n, bool feminine)
{
    static const std::array<const char*, 10> hundreds = {"",        "сто",      "двести",  "триста",    "четыреста",
                                                         "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};
    static const std::array<const char*, 10> tens = {
        "", "", "двадцать", "тридцать", "сорок", "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
    static const std::array<const char*, 10> teens = {"десять",       "одиннадцать", "двенадцать",  "тринадцать",
                                                      "четырнадцать", "пятнадцать",  "шестнадцать", "семнадцать",
                                                      "восемнадцать", "девятнадцать"};
    static const std::array<const char*, 10> ones = {"",     "один",  "два",  "три",    "четыре",
                                                     "пять", "шесть", "семь", "восемь", "девять"};
    std::vector<std::string> words;
    // Takes n from 1 to 999; the hundreds word comes first, then either one teens word or a tens
    // word followed by a ones word.
    if (n / 100)
        words.emplace_back(hundreds[n / 100]);
    const int rest = n % 100;
    if (rest >= 10 && rest < 20) {
        words.emplace_back(teens[rest - 10]);
    } else {
        if (rest / 10)
            words.emplace_back(tens[rest / 10]);
        const int one = rest % 10;
        // In feminine mode 1 and 2 take their feminine forms, which the thousands need; the other
        // digits read the same either way.
        if (one == 1 && feminine)
            words.emplace_back("одна");
        else if (one == 2 && feminine)
            words.emplace_back("две");
        else if (one)
            words.emplace_back(ones[one]);
    }
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string russianNumber(std::int64_t n)
{
    if (n == 0)
        return "ноль";
    struct Scale
    {
        std::int64_t size;
        std::array<const char*, 3> forms;
        bool feminine;
    };
    static const std::array<Scale, 3> scales = {{{1000000000, {"миллиард", "миллиарда", "миллиардов"}, false},
                                                 {1000000, {"миллион", "миллиона", "миллионов"}, false},
                                                 {1000, {"тысяча", "тысячи", "тысяч"}, true}}};
    std::string out;
    auto add = [&out](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
    for (const Scale& scale : scales) {
        // Scales run from largest to smallest and n keeps only the remainder, so 2021 gives the
        // words for 2 in the thousands group with its few-form noun, then the words for 21.
        const std::int64_t count = n / scale.size;
        if (count == 0)
            continue;
        // A count of 1000 or more at the largest scale is spelled by recursion, which covers sums
        // beyond the billions.
        add(count >= 1000 ? russianNumber(count) : russianHundreds(static_cast<int>(count), scale.feminine));
        add(scale.forms[russianForm(count)]);
        n %= scale.size;
    }
    if (n)
        add(russianHundreds(static_cast<int>(n), false));
    return out;
}

std::string englishHundreds(int n)
{
    static const std::array<const char*, 20> small = {
        "",    "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",
        "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const std::array<const char*, 10> tens = {"",      "",      "twenty",  "thirty", "forty",
                                                     "fifty", "sixty", "seventy", "eighty", "ninety"};
    std::string out;
    if (n / 100)
        out = std::string(small[n / 100]) + " hundred";
    const int rest = n % 100;
    std::string tail;
    // Below twenty the word comes straight from the table; above it the tens word is joined to a
    // nonzero ones word by a hyphen, so 42 gives "forty-two" and 40 gives "forty".
    if (rest < 20)
        tail = small[rest];
    else
        tail = std::string(tens[rest / 10]) + (rest % 10 ? std::string("-") + small[rest % 10] : std::string());
    if (!tail.empty())
        out += (out.empty() ? "" : " ") + tail;
    return out;
}

std::string englishNumber(std::int64_t n)
{
    if (n == 0)
        return "zero";
    static const std::array<std::pair<std::int64_t, const char*>, 3> scales = {
        {{1000000000, "billion"}, {1000000, "million"}, {1000, "thousand"}}};
    std::string out;
    auto add = [&out](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
    // 1234567 becomes "one million two hundred thirty-four thousand five hundred sixty-seven";
    // empty groups are skipped, so 1000005 has no thousands word.
    for (const auto& [size, name] : scales) {
        const std::int64_t count = n / size;
        if (count == 0)
            continue;
        add(count >= 1000 ? englishNumber(count) : englishHundreds(static_cast<int>(count)));
        add(name);
        n %= size;
    }
    if (n)
        add(englishHundreds(static_cast<int>(n)));
    return out;
}

// Works on a QString so the first letter is upper-cased as a whole character even when it takes
// several UTF-8 bytes, as Cyrillic letters do.
std::string capitalised(const std::string& text)
{
    QString out = QString::fromStdString(text);
    if (!out.isEmpty())
        out[0] = out[0].toUpper();
    return out.toStdString();
}

std::string twoDigits(std::int64_t n)
{
    // Pads the cents to two digits: 5 becomes "05", 50 stays "50".
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

// The username and token are the defaults used when no token check is set, and the username also
// when putDocument gets none.
FakeDocumentsService::FakeDocumentsService(FakeService& http, FakeSyncService& sync, FakeClientsService& clients,
                                           FakeAuth& auth, std::string username, std::string token)
    : m_sync(sync), m_clients(clients), m_auth(auth), m_username(std::move(username)), m_token(std::move(token))
{
    http.on("GET", "/documents", [this](const FakeRequest& r) { return list(r); });
    http.on("POST", "/documents", [this](const FakeRequest& r) { return create(r); });
    http.on("GET", "/documents/requirements", [this](const FakeRequest& r) { return requirements(r); });
    http.onPattern("DELETE", "/documents/<id>", [this](const FakeRequest& r) { return remove(r); });
}

void FakeDocumentsService::setTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

void FakeDocumentsService::failNext(int count, int status)
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_failures.push_back(status);
}

// A document without an id takes the next one; an integer id moves the counter past it, so putting
// id 7 makes the next created document's id at least 8.
Json FakeDocumentsService::putDocument(Json document, std::string username)
{
    std::lock_guard lock(m_mutex);
    if (!document.contains("id"))
        document["id"] = m_nextId;
    if (document["id"].is_number_integer())
        m_nextId = std::max(m_nextId, document["id"].get<std::int64_t>() + 1);
    m_documents.push_back({username.empty() ? m_username : std::move(username), document});
    return document;
}

Json FakeDocumentsService::documentsOf(std::string username) const
{
    if (username.empty())
        username = m_username;
    std::lock_guard lock(m_mutex);
    Json out = Json::array();
    // Walks backwards, so the user's newest document comes first.
    for (auto it = m_documents.rbegin(); it != m_documents.rend(); ++it)
        if (it->username == username)
            out.push_back(it->document);
    return out;
}

std::string FakeDocumentsService::amountInWords(double total, const std::string& currency, const std::string& format)
{
    // The sign is dropped and the amount rounded to whole cents: 1234.5 gives 1234 whole and 50
    // cents, which outside "ru" reads "One thousand two hundred thirty-four USD and 50/100".
    const std::int64_t cents = std::llround(std::abs(total) * 100.0);
    const std::int64_t whole = cents / 100, fraction = cents % 100;
    if (format != "ru")
        return capitalised(englishNumber(whole)) + " " + currency + " and " + twoDigits(fraction) + "/100";
    struct Money
    {
        std::array<const char*, 3> whole;
        std::array<const char*, 3> fraction;
    };
    std::optional<Money> money;
    // Only these three currencies have Russian nouns; any other code is written as the code
    // followed by the cents over 100.
    if (currency == "RUB")
        money = Money{{"рубль", "рубля", "рублей"}, {"копейка", "копейки", "копеек"}};
    else if (currency == "USD")
        money = Money{{"доллар США", "доллара США", "долларов США"}, {"цент", "цента", "центов"}};
    else if (currency == "EUR")
        money = Money{{"евро", "евро", "евро"}, {"цент", "цента", "центов"}};
    const std::string words = capitalised(russianNumber(whole));
    if (!money)
        return words + " " + currency + " " + twoDigits(fraction) + "/100";
    // Each noun takes the form its own number asks for: the currency noun from whole, the cents
    // noun from fraction.
    return words + " " + money->whole[russianForm(whole)] + " " + twoDigits(fraction) + " " +
           money->fraction[russianForm(fraction)];
}

std::optional<std::string> FakeDocumentsService::userOf(const FakeRequest& r) const
{
    // Without a token check only the fixed token is accepted and it means the default user; with
    // one, an approved token's owner comes from FakeAuth, falling back to the default user when
    // FakeAuth names none.
    const std::string header = r.header("Authorization");
    if (header.rfind("Bearer ", 0) != 0)
        return std::nullopt;
    const std::string token = header.substr(7);
    std::function<bool(const std::string&)> check;
    {
        std::lock_guard lock(m_mutex);
        check = m_tokenCheck;
    }
    if (!check)
        return token == m_token ? std::optional(m_username) : std::nullopt;
    if (!check(token))
        return std::nullopt;
    return m_auth.usernameOf(token).value_or(m_username);
}

// A queued status is spent first, before any token check; statuses from 500 up read "Internal
// Server Error" and lower ones "refused". On success the user is written to the out parameter.
std::optional<FakeAnswer> FakeDocumentsService::refusal(const FakeRequest& r, std::string& user)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_failures.empty()) {
            const int status = m_failures.front();
            m_failures.erase(m_failures.begin());
            return detail(status, status >= 500 ? "Internal Server Error" : "refused");
        }
    }
    const auto found = userOf(r);
    if (!found)
        return detail(401, "Not authenticated");
    user = *found;
    return std::nullopt;
}

// Starts from the account's requisites object and takes full_name from the account's top level
// when the requisites lack a filled one; an unknown user gets an empty object, so every required
// key is missing.
Json FakeDocumentsService::executorOf(const std::string& user) const
{
    const std::optional<Json> account = m_auth.documentOf(user);
    Json executor = Json::object();
    if (!account)
        return executor;
    if (const auto it = account->find("requisites"); it != account->end() && it->is_object())
        executor = *it;
    if (!filled(executor, "full_name") && filled(*account, "full_name"))
        executor["full_name"] = account->at("full_name");
    return executor;
}

std::optional<Json> FakeDocumentsService::clientOf(std::int64_t id) const
{
    for (const auto& [uuid, rec] : m_sync.employers()) {
        if (rec.value("id", Json()) == Json(id) && rec.value("deleted_at", Json()).is_null())
            return rec;
    }
    return std::nullopt;
}

Json FakeDocumentsService::customerOf(const Json& client) const
{
    // A client with no stored requisites, or with a non-object, gets an empty object; "name" is
    // always overwritten with the synced client's name.
    Json customer = m_clients.requisitesOf(client.at("id").get<std::int64_t>()).value_or(Json::object());
    if (!customer.is_object())
        customer = Json::object();
    customer["name"] = client.value("name", Json(""));
    return customer;
}

// Called with m_mutex held. Picks the lowest positive number not used by the user's documents of
// this kind, so numbers 1, 2 and 4 give 3; deleting a document frees its number.
std::int64_t FakeDocumentsService::freeNumber(const std::string& user, const std::string& kind) const
{
    std::set<std::int64_t> taken;
    for (const Stored& s : m_documents) {
        const Json& n = s.document.value("number", Json());
        if (s.username == user && text(s.document, "kind") == kind && n.is_number_integer())
            taken.insert(n.get<std::int64_t>());
    }
    std::int64_t number = 1;
    while (taken.count(number))
        ++number;
    return number;
}

FakeAnswer FakeDocumentsService::list(const FakeRequest& r)
{
    std::string user;
    if (auto refused = refusal(r, user))
        return *refused;
    return FakeAnswer::json(documentsOf(user));
}

FakeAnswer FakeDocumentsService::requirements(const FakeRequest& r)
{
    std::string user;
    if (auto refused = refusal(r, user))
        return *refused;
    const QUrlQuery query(QString::fromStdString(r.query));
    // Query values are fully decoded before they are parsed.
    const auto id = integer(query.queryItemValue(QStringLiteral("employer_id"), QUrl::FullyDecoded).toStdString());
    if (!id)
        return fieldError("employer_id", "must be an integer");
    const std::string format = query.queryItemValue(QStringLiteral("format"), QUrl::FullyDecoded).toStdString();
    if (format != "ru" && format != "intl")
        return fieldError("format", "must be ru or intl");
    const std::optional<Json> client = clientOf(*id);
    if (!client)
        return detail(404, "Not found");
    auto [missingUser, missingClient] = missingFor(executorOf(user), customerOf(*client), format);
    return FakeAnswer::json(Json::object({{"missing_user", missingUser}, {"missing_employer", missingClient}}));
}

FakeAnswer FakeDocumentsService::create(const FakeRequest& r)
{
    std::string user;
    if (auto refused = refusal(r, user))
        return *refused;
    const Json body = parseJson(r.body);
    if (!body.is_object())
        return detail(422, "the body must be an object");
    const std::string kind = text(body, "kind");
    if (kind != "act" && kind != "invoice")
        return fieldError("kind", "must be act or invoice");
    const std::string format = text(body, "format");
    if (format != "ru" && format != "intl")
        return fieldError("format", "must be ru or intl");
    const Json employerId = body.value("employer_id", Json());
    if (!employerId.is_number_integer())
        return fieldError("employer_id", "must be an integer");
    const auto from = isoDay(body.value("from", Json()));
    if (!from)
        return fieldError("from", "must be a date as yyyy-MM-dd");
    const auto to = isoDay(body.value("to", Json()));
    // The period may be a single day, since only a to before from is refused.
    if (!to || *to < *from)
        return fieldError("to", "must be a date as yyyy-MM-dd, not before from");
    const Json tz = body.value("tz", Json(0));
    // tz counts minutes east of UTC and defaults to 0; its absolute value may not exceed
    // kMaxZoneMinutes.
    if (!tz.is_number_integer() || std::llabs(tz.get<std::int64_t>()) > kMaxZoneMinutes)
        return fieldError("tz", "must be whole minutes east of UTC");
    const std::string currency = text(body, "currency");
    if (currency.empty())
        return fieldError("currency", "must be a currency code");
    const Json includePaid = body.value("include_paid", Json(false));
    if (!includePaid.is_boolean())
        return fieldError("include_paid", "must be a boolean");

    const std::optional<Json> client = clientOf(employerId.get<std::int64_t>());
    if (!client)
        return detail(404, "Not found");
    const Json executor = executorOf(user);
    const Json customer = customerOf(*client);
    auto [missingUser, missingClient] = missingFor(executor, customer, format);
    // Missing requisites stop the request before any report is computed, with 422 and the code
    // "requisites_missing".
    if (!missingUser.empty() || !missingClient.empty()) {
        // The lists stand at the top, where the documents screen reads them, and under "detail" too.
        const Json lists = Json::object(
            {{"code", "requisites_missing"}, {"missing_user", missingUser}, {"missing_employer", missingClient}});
        Json error = lists;
        error["detail"] = lists;
        return FakeAnswer::json(error, 422);
    }

    std::string query = "employer_ids=" + std::to_string(employerId.get<std::int64_t>()) +
                        "&from=" + text(body, "from") + "&to=" + text(body, "to") +
                        "&tz=" + std::to_string(tz.get<std::int64_t>());
    if (includePaid.get<bool>())
        query += "&include_paid=true";
    // The body's period, zone and paid flag go to the report as a query for this one client; a
    // refused report is passed on as 422 with its body.
    const FakeAnswer reported = FakeReportsService::reportOf(m_sync, query);
    if (reported.status != 200)
        return FakeAnswer::json(parseJson(reported.body), 422);
    const Json report = parseJson(reported.body);
    const auto tasks = m_sync.tasks();
    const double rate = number(*client, "hourly_rate", 0.0);
    Json items = Json::array();
    double total = 0;
    for (const Json& group : report.at("reports")) {
        for (const Json& task : group.at("tasks")) {
            // Each task's seconds become hours rounded to hundredths: 5400 seconds gives 1.5.
            const double hours = hundredths(task.at("total_seconds").get<double>() / 3600.0);
            Json urgency = Json(1);
            if (const auto it = tasks.find(task.at("uuid").get<std::string>()); it != tasks.end()) {
                const Json value = it->second.value("urgency", Json());
                if (value.is_number())
                    urgency = value;
            }
            // With 1.5 hours, a rate of 40 and urgency 2 the line is 120; a task missing from the
            // sync data or without a numeric urgency counts urgency 1.
            const double amount = hundredths(hours * rate * urgency.get<double>());
            total += amount;
            items.push_back(Json::object({{"title", task.value("title", Json(""))},
                                          {"hours", hours},
                                          {"rate", rate},
                                          {"amount", amount},
                                          {"urgency", urgency}}));
        }
    }
    // A period with no reported work gives 409 and stores nothing.
    if (items.empty())
        return detail(409, "nothing to bill");
    // Rounded again because summing rounded amounts in floating point can leave stray fractions.
    total = hundredths(total);

    // The issue day is today in the requester's zone: at 23:30 UTC with tz 60 it is already the
    // next day.
    const QDate today = Clock::now().toDateTime().toUTC().addSecs(tz.get<std::int64_t>() * 60).date();
    Json data = Json::object();
    data["format"] = format;
    data["kind"] = kind;
    data["issued_on"] = today.toString(Qt::ISODate).toStdString();
    data["currency"] = currency;
    data["executor"] = executor;
    data["customer"] = customer;
    data["items"] = std::move(items);
    data["period"] = Json::object({{"from", text(body, "from")}, {"to", text(body, "to")}});
    data["total"] = total;
    data["total_words"] = amountInWords(total, currency, format);
    data["vat_note"] = format == "ru";

    // The number is chosen and the document stored under one lock, so two concurrent creations
    // cannot take the same number or id.
    std::lock_guard lock(m_mutex);
    const std::int64_t number = freeNumber(user, kind);
    data["number"] = number;
    Json document = Json::object();
    document["id"] = m_nextId++;
    document["kind"] = kind;
    document["number"] = number;
    document["employer_id"] = employerId;
    document["issued_on"] = data["issued_on"];
    document["total"] = total;
    document["currency"] = currency;
    document["data"] = std::move(data);
    m_documents.push_back({user, document});
    return FakeAnswer::json(document);
}

FakeAnswer FakeDocumentsService::remove(const FakeRequest& r)
{
    std::string user;
    if (auto refused = refusal(r, user))
        return *refused;
    const std::string segment = r.param("id");
    // A leading minus is refused before parsing, so a negative id answers 404; another user's
    // document also answers 404 and stays.
    const auto id = segment.empty() || segment.front() == '-' ? std::nullopt : integer(segment);
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_documents.begin(), m_documents.end(), [&](const Stored& s) {
        return id && s.username == user && s.document.value("id", Json()) == Json(*id);
    });
    if (it == m_documents.end())
        return detail(404, "Not found");
    m_documents.erase(it);
    return FakeAnswer::empty(204);
}

} // namespace wb::test

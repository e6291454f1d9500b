// Outside JSON through both JSON readings, which must agree, and through the record readers, as the
// synchronisation engine reads it. A reader either gives a record or fails with its typed error; a record it
// gives writes back to JSON that reads as the same record. The readers of the other answers (the account,
// documents, reports, survey, ads, administration) take the same text and must give a record or their typed
// error, never anything else; requisites also write back as they read. The text is also read as a time, which either
// fails with a format error or writes back the same instant.

#include "models/errors.h"
#include "models/instant.h"
#include "models/json.h"
#include "models/account.h"
#include "models/admin.h"
#include "models/documents.h"
#include "models/house_ad.h"
#include "models/records.h"
#include "models/reports.h"
#include "models/survey.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

template <typename Record> void readBack(const wb::Json& j)
{
    Record r;
    try {
        r = Record::fromJson(j);
    } catch (const wb::TypeError&) {
        return;
    } catch (const wb::FormatError&) {
        return;
    }
    const wb::Json written = r.toJson();
    if (Record::fromJson(written).toJson() != written)
        std::abort();
}

// A lenient reader: whatever it is handed, a record or a typed error.
template <typename Read> void readLenient(Read read)
{
    try {
        read();
    } catch (const wb::TypeError&) {
    } catch (const wb::FormatError&) {
    }
}

void readAnswers(const wb::Json& j)
{
    readLenient([&] { return wb::Account::fromJson(j); });
    readLenient([&] { return wb::AccountSession::fromJson(j); });
    readLenient([&] { return wb::ServerEmployer::fromJson(j); });
    readLenient([&] { return wb::BillingDocument::fromJson(j).readData(); });
    readLenient([&] { return wb::DocumentRequirements::fromJson(j); });
    readLenient([&] { return wb::Report::fromJson(j); });
    readLenient([&] { return wb::ReportLink::fromJson(j); });
    readLenient([&] { return wb::NewReportLink::fromJson(j); });
    readLenient([&] { return wb::PublicReport::fromJson(j); });
    readLenient([&] { return wb::Survey::fromJson(j); });
    readLenient([&] { return wb::SurveyResults::fromJson(j); });
    readLenient([&] { return wb::SurveyResults::Answer::fromJson(j); });
    readLenient([&] { return wb::HouseAd::fromJson(j); });
    readLenient([&] { return wb::AdReply::fromJson(j); });
    readLenient([&] { return wb::AdminUsersPage::fromJson(j); });
    readLenient([&] { return wb::AdminStats::fromJson(j); });
    readLenient([&] { return wb::AdminAd::fromJson(j); });
    // Requisites are sent back as they were read: what is written reads as the same requisites.
    const wb::Json written = wb::Requisites::fromJson(j).toJson();
    if (wb::Requisites::fromJson(written).toJson() != written)
        std::abort();
}

void readTime(std::string_view text)
{
    // Time texts are short; longer ones only slow the regular expression down.
    if (text.size() > 64)
        return;
    const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (auto parse : {&wb::Instant::parse, &wb::Instant::parseServer, &wb::Instant::parseStored}) {
        try {
            const wb::Instant t = parse(q);
            if (wb::Instant::parse(t.toText()) != t)
                std::abort();
        } catch (const wb::FormatError&) {
        }
    }
    // The database's UTF-8 reads as its text does, a failure included.
    std::optional<wb::Instant> stored;
    try {
        stored = wb::Instant::parseStored(q);
    } catch (const wb::FormatError&) {
    }
    try {
        if (wb::Instant::parseStoredUtf8(text) != stored)
            std::abort();
    } catch (const wb::FormatError&) {
        if (stored)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    readTime(text);
    const wb::Json j = wb::parseJson(text);
    // parseJson reads most texts with a faster parser than the event reader: both must read every text alike.
    const wb::Json byEvents = wb::parseJsonByEvents(text);
    if (j.is_discarded() != byEvents.is_discarded() || (!j.is_discarded() && wb::compact(j) != wb::compact(byEvents)))
        std::abort();
    // Under a small depth limit too, taken from the text's length so that the text itself stays as it came.
    const int limit = static_cast<int>(size % 6);
    if (wb::parseJson(text, limit).is_discarded() != wb::parseJsonByEvents(text, limit).is_discarded())
        std::abort();
    if (j.is_discarded())
        return 0;
    if (wb::jsonDepth(wb::compact(j), wb::kMaxJsonDepth) > wb::kMaxJsonDepth)
        std::abort();
    readBack<wb::Task>(j);
    readBack<wb::Project>(j);
    readBack<wb::Employer>(j);
    readAnswers(j);
    return 0;
}

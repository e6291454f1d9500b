// Outside JSON through both JSON readings, which must agree, and through the record readers, as the
// synchronisation engine reads it. A reader either gives a record or fails with its typed error; a record it
// gives writes back to JSON that reads as the same record. The text is also read as a time, which either fails
// with a format error or writes back the same instant.

#include "models/errors.h"
#include "models/instant.h"
#include "models/json.h"
#include "models/records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    return 0;
}

#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wb {

// A UTC instant with microsecond resolution. QDateTime only has milliseconds, so it is used for display alone.
class Instant
{
public:
    constexpr Instant() = default;
    static constexpr Instant fromMicros(std::int64_t us) { return Instant(us); }
    static constexpr Instant fromMillis(std::int64_t ms) { return Instant(ms * 1000); }
    static Instant fromDateTime(const QDateTime& dt);

    constexpr std::int64_t micros() const { return m_us; }
    constexpr std::int64_t millis() const { return m_us >= 0 ? m_us / 1000 : -((-m_us + 999) / 1000); }
    QDateTime toDateTime() const;

    // "2024-05-01T09:30:00.000Z", with three more digits when the microseconds are not zero.
    QString toText() const;
    // The same text in a buffer of its own, for writers that need UTF-8 and no allocation.
    struct Text
    {
        std::array<char, 40> chars{};
        std::size_t size = 0;
        std::string_view view() const { return {chars.data(), size}; }
    };
    Text toTextChars() const;

    // Reads ISO-8601 date-time text. Without a zone the text is taken as UTC; a numeric offset is honoured.
    // Throws FormatError.
    static Instant parse(const QString& text);
    // The server's reading rule: "Z" is appended when the text does not end with one, then parse().
    static Instant parseServer(const QString& text);
    // The database's reading rule: a trailing numeric offset is honoured, anything else is read as UTC.
    static Instant parseStored(const QString& text);
    // parseStored() of UTF-8 text as the database hands it out; the form this system writes is read without
    // making a QString first.
    static Instant parseStoredUtf8(std::string_view utf8);

    constexpr Instant plusMicros(std::int64_t us) const { return Instant(m_us + us); }
    constexpr Instant plusSeconds(std::int64_t s) const { return Instant(m_us + s * 1000000); }

    constexpr auto operator<=>(const Instant&) const = default;

private:
    constexpr explicit Instant(std::int64_t us) : m_us(us) {}
    std::int64_t m_us = 0;
};

// Whole seconds from start to end, truncated toward zero.
constexpr std::int64_t wholeSecondsBetween(Instant start, Instant end)
{
    return (end.micros() - start.micros()) / 1000000;
}

} // namespace wb

#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace wb {

// A value of the wrong kind, or a required key that is missing, in JSON read from outside.
class TypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Text that should hold a time, a number or JSON but does not parse.
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A failure the user is told about in a sentence of its own: key() names that sentence in the interface texts,
// what() keeps the details for the log.
class UserError : public std::runtime_error
{
public:
    UserError(QString key, const std::string& detail) : std::runtime_error(detail), m_key(std::move(key)) {}

    const QString& key() const { return m_key; }

private:
    QString m_key;
};

// The text of an error for logs and for the messages built on it: what() of a standard exception, "unknown
// error" for anything else or for none.
QString exceptionText(const std::exception& error);
QString exceptionText(std::exception_ptr error);

} // namespace wb

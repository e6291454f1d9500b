#pragma once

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

} // namespace wb

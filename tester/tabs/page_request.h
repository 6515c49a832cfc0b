// What a page's button handler makes of its fields: either the request to
// post or the message that refuses it, with the field that then gets the
// focus. The builders are pure functions of the fields' texts, so the bytes
// they produce can be checked without any widget.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <variant>

#include "request_record.h"

namespace rako::tester {

// Field is the page's own enumeration of its input fields.
template <class Field>
struct Refusal {
    const char* message;
    Field focus;
    bool beep = true;
};

template <class Field>
using PageRequest = std::variant<RequestRecord, Refusal<Field>>;

// The first `take` characters of a field, as the records carry them.
std::string field_bytes(const QString& text, qsizetype take);

// The first `take` characters without their leading blanks; trailing
// blanks stay. All blank or empty text gives the empty string.
std::string without_leading_blanks(const QString& text, qsizetype take);

// Whether the text holds a character other than blanks.
bool has_non_blank(const QString& text);

// A decimal number as the dialogs read one: blanks, an optional sign,
// digits; what follows them is ignored. False when no digit is there or
// the number does not fit 32 bits (as signed or as unsigned).
bool read_decimal(const QString& text, uint32_t& value);

}  // namespace rako::tester

#include "page_request.h"

namespace rako::tester {

namespace {
bool is_blank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
}  // namespace

std::string field_bytes(const QString& text, qsizetype take) { return text.left(take).toStdString(); }

std::string without_leading_blanks(const QString& text, qsizetype take) {
    const QString taken = text.left(take);
    qsizetype first = 0;
    while (first < taken.size() && is_blank(taken[first])) ++first;
    return taken.mid(first).toStdString();
}

bool has_non_blank(const QString& text) {
    for (QChar c : text) {
        if (!is_blank(c)) return true;
    }
    return false;
}

bool read_decimal(const QString& text, uint32_t& value) {
    qsizetype i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int64_t number = 0;
    qsizetype digits = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
        number = number * 10 + (text[i].unicode() - '0');
        if (number > int64_t(UINT32_MAX) + 1) return false;
    }
    if (digits == 0) return false;
    if (negative) number = -number;
    if (number < INT32_MIN || number > int64_t(UINT32_MAX)) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

}  // namespace rako::tester

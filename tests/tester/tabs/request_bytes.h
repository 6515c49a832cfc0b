// Reading the bytes of a request record in the tabs' tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

#include "page_request.h"

namespace rako::tester::test {

inline QByteArray bytes(const RequestRecord& record, size_t offset, size_t length) {
    return QByteArray(reinterpret_cast<const char*>(record.data + offset), qsizetype(length));
}
inline QByteArray data(const RequestRecord& record) { return bytes(record, 0, record.length); }

// A byte string from a literal that may hold NULs.
template <size_t N>
QByteArray raw(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

template <class Field>
const RequestRecord* record_of(const PageRequest<Field>& request) {
    return std::get_if<RequestRecord>(&request);
}
template <class Field>
const RequestRecord* record_of(const PageRequest<Field>&& request) = delete;  // keep the request in a variable
template <class Field>
const Refusal<Field>* refused(const PageRequest<Field>& request) {
    return std::get_if<Refusal<Field>>(&request);
}

// Whether every byte of the record's data section from `from` on is zero.
inline bool zero_from(const RequestRecord& record, size_t from) {
    for (size_t i = from; i < kRequestDataSize; ++i) {
        if (record.data[i]) return false;
    }
    return true;
}

}  // namespace rako::tester::test

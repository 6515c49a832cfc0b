// The per-user settings store: company key "Ostrel", the executable's base
// name as application key, then section and value name. On Windows that is
// the registry; elsewhere an INI file in the user's configuration folder
// (~/.config/Ostrel/<program>.conf). Reading never creates a value.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace rako::tester::settings {

inline constexpr char kCompanyKey[] = "Ostrel";

int32_t read_int(const QString& section, const QString& name, int32_t fallback);
QString read_string(const QString& section, const QString& name, const QString& fallback);
// Failures of the store are not reported.
void write_int(const QString& section, const QString& name, int32_t value);
void write_string(const QString& section, const QString& name, const QString& value);

// Called with section and name after every write, in the order of the
// writes (tests: the store itself keeps no order); empty to stop.
void set_write_observer(std::function<void(const QString& section, const QString& name)> observer);

// The application key: the running executable's name without its extension.
QString application_key();

}  // namespace rako::tester::settings

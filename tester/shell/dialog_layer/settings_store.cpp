/*
 * Keeps named integers and strings in a persistent QSettings store. Both public writers go through
 * one helper that stores the value and then tells the observer, if one is set; readers leave the
 * store unchanged and fall back to the caller's default.
 */
#include "dialog_layer/settings_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace rako::tester::settings {

namespace {
QSettings store() { return QSettings(QString::fromLatin1(kCompanyKey), application_key()); }
QString key(const QString& section, const QString& name) { return section + QLatin1Char('/') + name; }

// The function-local static is built on first use, so the observer does not depend on the order in
// which static objects are initialised.
std::function<void(const QString&, const QString&)>& observer() {
    static std::function<void(const QString&, const QString&)> instance;
    return instance;
}

void write(const QString& section, const QString& name, const QVariant& value) {
    store().setValue(key(section, name), value);
    if (observer()) observer()(section, name);
}
}  // namespace

QString application_key() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

int32_t read_int(const QString& section, const QString& name, int32_t fallback) {
    const QVariant value = store().value(key(section, name));
    bool ok = false;
    const int32_t number = value.toInt(&ok);
    // A missing value and text that is no number, such as "abc", both give the fallback; stored
    // text "12" gives 12.
    return ok ? number : fallback;
}

QString read_string(const QString& section, const QString& name, const QString& fallback) {
    const QVariant value = store().value(key(section, name));
    // Only a missing value gives the fallback; a stored empty string is returned as it is.
    return value.isValid() ? value.toString() : fallback;
}

void write_int(const QString& section, const QString& name, int32_t value) { write(section, name, value); }

void write_string(const QString& section, const QString& name, const QString& value) { write(section, name, value); }

void set_write_observer(std::function<void(const QString& section, const QString& name)> replacement) {
    observer() = std::move(replacement);
}

}  // namespace rako::tester::settings

// Every section and value of the tester's settings store, shared by the main
// dialog and the Connection page.
#pragma once

#include <QString>

namespace rako::tester::settings {

inline const QString kLogControl = QStringLiteral("LogControl");
inline const QString kRaw = QStringLiteral("Raw");
inline const QString kTrace = QStringLiteral("Trace");

inline const QString kConnection = QStringLiteral("Connection");
inline const QString kAuto = QStringLiteral("Auto");
inline const QString kAppCmd = QStringLiteral("AppCmd");
inline const QString kMode = QStringLiteral("Mode");
inline const QString kPort = QStringLiteral("Port");

inline constexpr int kDefaultPort = 4823;

}  // namespace rako::tester::settings

/*
 * Chooses the default IDE command at compile time: a fixed path on Windows, elsewhere a program in
 * the running executable's folder.
 */
#include "ide_command.h"

#include <QCoreApplication>
#include <QDir>

namespace rako::tester {

QString default_ide_command() {
#ifdef _WIN32
    return QStringLiteral("C:\\OSTREL\\DR3\\DR3.exe");
#else
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("rako-sim"));
#endif
}

}  // namespace rako::tester

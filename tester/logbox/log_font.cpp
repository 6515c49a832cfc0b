#include "log_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

QFont monospace_log_font(const QString& face, int points) {
    const QStringList families = QFontDatabase::families();
    if (families.contains(face, Qt::CaseInsensitive)) return QFont(face, points);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(points);
    if (QFontInfo(font).fixedPitch()) return font;
    // The system's fixed font resolved to a proportional face: take the
    // first installed monospace family instead.
    for (const QString& family : families) {
        if (QFontDatabase::isFixedPitch(family)) return QFont(family, points);
    }
    return font;
}

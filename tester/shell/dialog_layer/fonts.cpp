#include "dialog_layer/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace rako::tester {

namespace {
bool installed(const QString& face) { return QFontDatabase::families().contains(face, Qt::CaseInsensitive); }
}  // namespace

QFont dialog_font() {
    const QString face = QStringLiteral("Microsoft Sans Serif");
    if (installed(face)) return QFont(face, 8);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace rako::tester

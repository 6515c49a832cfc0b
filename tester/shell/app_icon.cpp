/*
 * Paints a rounded square with a centred letter at 16, 32 and 48 pixels, one pixmap each, and
 * collects them in one icon.
 */
#include "app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace rako::tester {

namespace {
QPixmap drawn(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, which would show at the rounded corners.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    QFont font;
    font.setBold(true);
    // Gives 12 pixels at size 16 and 36 at size 48.
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("R"));
    return pixmap;
}
}  // namespace

QIcon application_icon() {
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(drawn(size));  // small and large
    return icon;
}

}  // namespace rako::tester

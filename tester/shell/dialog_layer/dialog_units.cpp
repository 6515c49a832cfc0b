#include "dialog_layer/dialog_units.h"

#include <QFontMetrics>

namespace rako::tester {

namespace {
// The framework's average character width: the mean over the 52 letters,
// rounded.
int average_char_width(const QFontMetrics& metrics) {
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (letters / 26 + 1) / 2;
}
}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    base_x_ = average_char_width(metrics);
    base_y_ = metrics.height();
}

QRect DialogUnits::Rect(int x0, int y0, int width, int height) const {
    const int left = X(x0);
    const int top = Y(y0);
    return QRect(left, top, X(x0 + width) - left, Y(y0 + height) - top);
}

}  // namespace rako::tester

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
    baseX_ = average_char_width(metrics);
    baseY_ = metrics.height();
}

QRect DialogUnits::rect(int x0, int y0, int width, int height) const {
    const int left = x(x0);
    const int top = y(y0);
    return QRect(left, top, x(x0 + width) - left, y(y0 + height) - top);
}

}  // namespace rako::tester

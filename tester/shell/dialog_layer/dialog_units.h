// Dialog units, as the dialog framework measures them: horizontal units are a
// quarter of the dialog font's average character width, vertical units an
// eighth of its character height.
#pragma once

#include <QFont>
#include <QRect>

namespace rako::tester {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    // Units with a given base, for tests and for fonts measured elsewhere.
    DialogUnits(int averageWidth, int charHeight) : baseX_(averageWidth), baseY_(charHeight) {}

    int x(int units) const { return scaled(units, baseX_, 4); }
    int y(int units) const { return scaled(units, baseY_, 8); }
    QRect rect(int x0, int y0, int width, int height) const;

  private:
    // units * base / divisor, rounded to the nearest pixel.
    static int scaled(int units, int base, int divisor) { return (units * base * 2 + divisor) / (divisor * 2); }
    int baseX_;
    int baseY_;
};

}  // namespace rako::tester

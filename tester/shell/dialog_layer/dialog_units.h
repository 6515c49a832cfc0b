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
    DialogUnits(int average_width, int char_height) : base_x_(average_width), base_y_(char_height) {}

    int X(int units) const { return Scaled(units, base_x_, 4); }
    int Y(int units) const { return Scaled(units, base_y_, 8); }
    QRect Rect(int x0, int y0, int width, int height) const;

  private:
    // units * base / divisor, rounded to the nearest pixel.
    static int Scaled(int units, int base, int divisor) { return (units * base * 2 + divisor) / (divisor * 2); }
    int base_x_;
    int base_y_;
};

}  // namespace rako::tester

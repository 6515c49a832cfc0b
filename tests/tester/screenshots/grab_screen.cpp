// Writes what the X display shows (every window on it) as one PNG; the
// tester's launcher uses it on a virtual display.
//
//   rako-grab-screen FILE
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "rako-grab-screen: cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Writes a picture of one window of the X display as a PNG; the tester's
// launcher uses it on a virtual display. Without a window manager there nothing draws a title
// bar, so the picture gets one drawn above the window with its title.
//
//   rako-grab-window TITLE-PREFIX FILE
//
// The window is the first viewable top-level window whose title starts with
// TITLE-PREFIX (waiting up to 30 s for it). Prints
// "window WxH picture WxH title TITLE".
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {
constexpr int kWaitMs = 30000;
const QColor kTitleBar(0, 0, 128);

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply>
Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto reply = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window's title: _NET_WM_NAME (UTF-8), else WM_NAME.
QString title_of(xcb_connection_t* c, xcb_window_t w) {
    for (xcb_atom_t property : {atom(c, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        auto reply = own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0) {
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
        }
    }
    return {};
}

struct Found {
    xcb_window_t window;
    QString title;
};

std::optional<Found> find_window(xcb_connection_t* c, xcb_window_t root, const QString& prefix) {
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const QString title = title_of(c, children[i]);
        if (title.startsWith(prefix)) return Found{children[i], title};
    }
    return std::nullopt;
}

// The window's own picture with a title bar drawn above it.
QImage with_title_bar(const QImage& window, const QString& title) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    const int bar = QFontMetrics(font).height() + 8;
    QImage picture(window.width(), window.height() + bar, QImage::Format_RGB32);
    QPainter paint(&picture);
    paint.fillRect(0, 0, picture.width(), bar, kTitleBar);
    paint.setPen(Qt::white);
    paint.setFont(font);
    paint.drawText(QRect(8, 0, picture.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, title);
    paint.drawImage(0, bar, window);
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TITLE-PREFIX FILE\n", argv[0]);
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "rako-grab-window: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::optional<Found> found;
    QElapsedTimer clock;
    clock.start();
    while (!(found = find_window(c, root, prefix)) && clock.elapsed() < kWaitMs) QThread::msleep(100);
    if (!found) {
        std::fprintf(stderr, "rako-grab-window: no window titled \"%s...\"\n", argv[1]);
        return 1;
    }
    const QImage window = QGuiApplication::primaryScreen()->grabWindow(found->window).toImage();
    const QImage picture = with_title_bar(window, found->title);
    const bool saved = !window.isNull() && picture.save(file);
    xcb_disconnect(c);
    if (!saved) {
        std::fprintf(stderr, "rako-grab-window: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("window %dx%d picture %dx%d title %s\n", window.width(), window.height(), picture.width(),
                picture.height(), qPrintable(found->title));
    return 0;
}

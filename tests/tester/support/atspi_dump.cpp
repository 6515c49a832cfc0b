// rako_atspi_dump: what a screen reader sees of a running program. Walks the
// desktop's accessibility bus (AT-SPI over D-Bus) to the application of the
// given name and prints its accessible tree, one object a line:
//
//   <depth>\t<role name>\t<name>\t<description>
//
// with tabs, line breaks and backslashes in texts written as \t, \n, \r, \\.
// Waits up to the given milliseconds (default 10000) for the application to
// appear; exits 1 with a message on standard error when it does not.
//
//   rako_atspi_dump <application name> [timeout ms]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {
// Limits each single D-Bus call, not the whole run. An application that does not answer can hold
// up the walk this long for every question put to it.
constexpr int kCallTimeoutMs = 5000;
// No tree an automation test reads is larger; a loop in a broken tree ends.
constexpr int kMaxObjects = 20000;
// The application itself has depth 0, so objects down to depth 64 are printed and deeper ones are
// left out without a message.
constexpr int kMaxDepth = 64;
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
}  // namespace

// Names one accessible object. The path alone is not enough, because each application has its own
// service name on the bus and may use the same paths.
struct Reference {
    QString service;
    QDBusObjectPath path;
};
// Makes the type known to QVariant. Together with the two stream operators it allows the
// registration with Qt D-Bus in main.
Q_DECLARE_METATYPE(Reference)

QDBusArgument& operator<<(QDBusArgument& argument, const Reference& reference) {
    // On the bus a reference is a structure of a string and an object path, so the fields are
    // written between the begin and end marks in just this order.
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

// Has to read the fields in the order in which the operator above writes them.
const QDBusArgument& operator>>(const QDBusArgument& argument, Reference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

namespace {
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "rako_atspi_dump: %s\n", qPrintable(message));
    std::exit(1);
}

// Blocks until the reply or the timeout and returns the first value of the reply. An error, a
// timeout and a reply without values all give nullopt. The tree walk turns that into an empty text
// or no children, so an object that vanishes meanwhile does not end the dump.
std::optional<QVariant> call(QDBusConnection& bus, const Reference& object, const QString& interface,
                             const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path.path(), interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().first();
}

QString property(QDBusConnection& bus, const Reference& object, const QString& name) {
    const auto value = call(bus, object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {kAccessible, name});
    // Get of the Properties interface returns its value inside a D-Bus variant, so there are two
    // layers to unwrap.
    return value ? qvariant_cast<QDBusVariant>(*value).variant().toString() : QString();
}

QList<Reference> children(QDBusConnection& bus, const Reference& object) {
    const auto value = call(bus, object, kAccessible, QStringLiteral("GetChildren"));
    // The array arrives still marshalled; the cast decodes it element by element with the
    // operator>> above.
    return value ? qdbus_cast<QList<Reference>>(*value) : QList<Reference>();
}

QString escaped(QString text) {
    // Backslashes must be doubled first. If tabs were replaced before them, the backslash of the
    // new \t would itself be doubled, and the text would read as a backslash and a t.
    return text.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
}

void dump(QDBusConnection& bus, const Reference& object, int depth, int& printed) {
    // The counter is shared by the whole recursion, so the limit holds for the tree and not for
    // one branch. Past either limit the function returns before it makes any D-Bus call.
    if (depth > kMaxDepth || ++printed > kMaxObjects) return;
    const auto role = call(bus, object, kAccessible, QStringLiteral("GetRoleName"));
    std::printf("%d\t%s\t%s\t%s\n", depth, qPrintable(role ? role->toString() : QString()),
                qPrintable(escaped(property(bus, object, QStringLiteral("Name")))),
                qPrintable(escaped(property(bus, object, QStringLiteral("Description")))));
    // Children follow directly after their parent, so the depth column is enough to rebuild the
    // tree from the lines.
    for (const Reference& child : children(bus, object)) dump(bus, child, depth + 1, printed);
}

// Accessible objects live on a bus of their own. Its address is asked from a service on the
// session bus; without that service or a connection the program ends here.
QDBusConnection accessibility_bus() {
    QDBusConnection session = QDBusConnection::sessionBus();
    const auto address = call(session, {QStringLiteral("org.a11y.Bus"), QDBusObjectPath("/org/a11y/bus")},
                              QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (!address) fail(QStringLiteral("no accessibility bus on the session bus"));
    QDBusConnection bus = QDBusConnection::connectToBus(address->toString(), QStringLiteral("a11y"));
    if (!bus.isConnected()) fail(QStringLiteral("cannot connect to the accessibility bus at ") + address->toString());
    return bus;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) fail(QStringLiteral("usage: rako_atspi_dump <application name> [timeout ms]"));
    const QString wanted = arguments[1];
    // Text that is not a number gives 0, which means a single look without waiting, because the
    // loop below tests the time only after a pass.
    const int timeout_ms = arguments.size() > 2 ? arguments[2].toInt() : 10000;
    // Both types must be registered before the first reply with references is decoded, which
    // happens in the loop below.
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();

    QDBusConnection bus = accessibility_bus();
    const Reference desktop{QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(kRootPath)};
    QElapsedTimer clock;
    clock.start();
    do {
        // The list is fetched anew in each pass, since the application may join the bus or set its
        // name later. The name must match exactly, and the first match is the only one dumped.
        for (const Reference& application : children(bus, desktop)) {
            if (property(bus, application, QStringLiteral("Name")) == wanted) {
                int printed = 0;
                dump(bus, application, 0, printed);
                return 0;
            }
        }
        QThread::msleep(100);
    } while (clock.elapsed() < timeout_ms);
    fail(QStringLiteral("no application named ") + wanted + QStringLiteral(" on the accessibility bus"));
}

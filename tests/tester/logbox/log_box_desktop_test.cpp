// The log box as a screen reader sees it: shown on a real (virtual) display,
// read from another process over the desktop's accessibility bus.
#include "rurudozs_log_box.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {
// One accessible object from the reader's output; the objects below it follow with a greater
// depth.
struct Node {
    int depth;
    QString role, name, description;
};

// Undoes the reader's escapes: a backslash with t, n or r becomes a tab, newline or carriage
// return, and another escaped character stands for itself. A lone backslash at the end is kept.
QString unescaped(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == 't' ? QChar('\t') : next == 'n' ? QChar('\n') : next == 'r' ? QChar('\r') : next;
    }
    return out;
}

QList<Node> parse(const QByteArray& dump) {
    QList<Node> nodes;
    for (const QByteArray& line : dump.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Tabs inside a name or description arrive escaped, so a whole line splits into exactly
        // four fields; others, such as the empty piece after a final newline, are dropped.
        if (fields.size() == 4)
            nodes.append({fields[0].toInt(), QString::fromUtf8(fields[1]), unescaped(QString::fromUtf8(fields[2])),
                          unescaped(QString::fromUtf8(fields[3]))});
    }
    return nodes;
}
}  // namespace

class LogBoxDesktopTest : public QObject {
    Q_OBJECT

  private slots:
    void AScreenReaderReadsEveryLine() {
        CRurudozSLOGBox box;
        box.setAccessibleDescription("1009");
        box.resize(480, 240);
        box.SetLogFont("Lucida Console");
        box.AddEntry(std::make_unique<TraceMessage>("RAKO TESTER LOG"));
        box.SetEntryLimit();
        box.AddEntry(std::make_unique<TraceMessage>("Connected to Dralo (Handle: 0, Port: 5101)"));
        // The percent signs and the tab must come through unchanged, so the text may neither be
        // used as a format nor lose its tab on the way.
        box.AddEntry(std::make_unique<TraceError>("Error occurred: PRJ_LOAD\nError detail  : 50% done\t%d"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // The reader runs while this event loop answers the bus.
        QProcess reader;
        reader.start(RAKO_ATSPI_DUMP, {QCoreApplication::applicationName(), "15000"});
        // The macro keeps handling events while it polls; a blocking wait would leave the reader's
        // questions unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 30000);
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QByteArray dump = reader.readAllStandardOutput();
        const QList<Node> nodes = parse(dump);

        qsizetype list = -1;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (nodes[i].role == "list" && nodes[i].description == "1009") list = i;
        }
        QVERIFY2(list >= 0, ("no list described 1009 on the bus:\n" + dump).constData());
        QStringList lines;
        // With the list at depth 3, nodes at 4 or deeper are its contents, and the next node at 3
        // or less ends them.
        for (qsizetype i = list + 1; i < nodes.size() && nodes[i].depth > nodes[list].depth; ++i) {
            QCOMPARE(nodes[i].role, QString("list item"));
            lines << nodes[i].name;
        }
        // Three entries give four items, as the newline in the error splits it in two.
        QCOMPARE(lines, (QStringList{"RAKO TESTER LOG", "Connected to Dralo (Handle: 0, Port: 5101)",
                                     "Error occurred: PRJ_LOAD", "Error detail  : 50% done\t%d"}));
    }
};

QTEST_MAIN(LogBoxDesktopTest)
#include "log_box_desktop_test.moc"

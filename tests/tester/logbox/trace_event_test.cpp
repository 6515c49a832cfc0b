// Trace entries: how a text becomes lines, how entries are numbered, and the
// colour of each kind.
#include "trace_event.h"

#include <QTest>

#include <functional>
#include <memory>

using EntryFactory = std::function<std::unique_ptr<TraceEvent>(const QString&)>;
// QFETCH and addColumn store values by meta type, so the factory type has to be declared before it
// can be a column of test data. The declaration stands outside the unnamed namespace because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(EntryFactory)

namespace {
// Kind must derive from TraceEvent and be constructible from a QString. The returned pointer
// converts to the base type, which lets different kinds share one table column.
template <typename Kind>
EntryFactory make() {
    return [](const QString& text) { return std::make_unique<Kind>(text); };
}
}  // namespace

class TraceEventTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows fix two rules: empty pieces are dropped, yet an entry has at least one line.
    // "a\n\nb\n" splits into a, an empty piece, b and an empty piece, which leaves two lines;
    // "\n\n\n" leaves nothing and so counts as one empty line.
    void SplitsAtLineFeeds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one line") << "PRJ_BUILD" << QStringList{"PRJ_BUILD"};
        QTest::newRow("empty pieces dropped") << "a\n\nb\n" << QStringList{"a", "b"};
        QTest::newRow("leading breaks") << "\n\nx" << QStringList{"x"};
        QTest::newRow("carriage returns kept") << "a\r\nb\r" << QStringList{"a\r", "b\r"};
        QTest::newRow("lone carriage return") << "\r" << QStringList{"\r"};
        QTest::newRow("blanks are text") << " \n \n" << QStringList{" ", " "};
        QTest::newRow("format characters verbatim") << "50% done %d\n%s" << QStringList{"50% done %d", "%s"};
        QTest::newRow("empty text is one empty line") << "" << QStringList{""};
        QTest::newRow("only line feeds is one empty line") << "\n\n\n" << QStringList{""};
    }
    void SplitsAtLineFeeds() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const TraceError entry(text);
        // A failed QCOMPARE leaves the function, so the loop below runs only when the counts
        // match. An index of -1 or one past the end must give an empty string.
        QCOMPARE(entry.GetLineCount(), lines.size());
        QCOMPARE(entry.GetEntryLineCount(), lines.size());
        for (int i = 0; i < lines.size(); ++i) QCOMPARE(entry.GetLineText(i), lines[i]);
        QCOMPARE(entry.GetLineText(static_cast<int>(lines.size())), QString());
        QCOMPARE(entry.GetLineText(-1), QString());
    }

    // The order of construction matters, because each new entry takes the next number. If the
    // first gets 10, its continuation lines get 11 and 12 and the comment gets 13. Comparing with
    // the first entry keeps the test independent of where the counter stands.
    void ContinuationLinesTakeSequenceNumbers() {
        const TraceMessage first("one\ntwo\nthree");
        const TraceExtended second(first, first.GetLineText(1));
        const TraceExtended third(first, first.GetLineText(2));
        const TraceComment next("after");
        QCOMPARE(second.GetSequenceNumber(), first.GetSequenceNumber() + 1);
        QCOMPARE(third.GetSequenceNumber(), first.GetSequenceNumber() + 2);
        QCOMPARE(next.GetSequenceNumber(), first.GetSequenceNumber() + 3);
        QCOMPARE(next.GetNumberText(), QString::number(next.GetSequenceNumber()) + " ");
    }

    void ColourOfEachKind_data() {
        QTest::addColumn<EntryFactory>("make");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("message") << make<TraceMessage>() << QColor(255, 255, 255);
        QTest::newRow("comment") << make<TraceComment>() << QColor(128, 255, 128);
        QTest::newRow("warning") << make<TraceWarning>() << QColor(255, 92, 15);
        QTest::newRow("data") << make<TraceData>() << QColor(255, 128, 255);
        QTest::newRow("error") << make<TraceError>() << QColor(225, 19, 24);
        QTest::newRow("trace") << make<TraceTrace>() << QColor(145, 145, 255);
    }
    void ColourOfEachKind() {
        // This local variable hides the function template of the same name.
        QFETCH(EntryFactory, make);
        QFETCH(QColor, colour);
        const auto entry = make("first\nsecond");
        QCOMPARE(entry->GetColor(), colour);
        // A continuation line shows in its owner's colour.
        const TraceExtended line(*entry, entry->GetLineText(1));
        QCOMPARE(line.GetColor(), colour);
    }

    void ContinuationLineReportsItsEntry() {
        const TraceError error("Error occurred\nError detail\nmore");
        TraceExtended line(error, error.GetLineText(2));
        // The constructor gets the owner and the text but no position, so the index is set
        // separately.
        line.SetLineIndex(2);
        QCOMPARE(line.GetColor(), QColor(225, 19, 24));
        // A continuation line counts as one line itself, while the entry's line count comes from
        // its owner, here 3.
        QCOMPARE(line.GetLineCount(), 1);
        QCOMPARE(line.GetEntryLineCount(), 3);
        QCOMPARE(line.GetLineIndex(), 2);
        // Whatever line it is asked for, it shows its own.
        QCOMPARE(line.GetLineText(0), QString("more"));
        QCOMPARE(line.GetLineText(7), QString("more"));
    }

    // Trace and comment entries are also messages, but an error is not. A cast to TraceMessage
    // therefore doesn't tell those kinds apart; the more derived type has to be tested for that.
    void KindsCanBeQueried() {
        const std::unique_ptr<TraceEvent> trace = std::make_unique<TraceTrace>("t");
        const std::unique_ptr<TraceEvent> comment = std::make_unique<TraceComment>("c");
        const std::unique_ptr<TraceEvent> error = std::make_unique<TraceError>("e");
        QVERIFY(dynamic_cast<const TraceMessage*>(trace.get()));
        QVERIFY(dynamic_cast<const TraceMessage*>(comment.get()));
        QVERIFY(!dynamic_cast<const TraceMessage*>(error.get()));
        QVERIFY(!dynamic_cast<const TraceTrace*>(comment.get()));
    }
};

// The colours and texts need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TraceEventTest)
#include "trace_event_test.moc"

// The log box: adding and following the end, trimming to its limit, clearing,
// moving between entries with the keys, the wheel, what it paints and what
// assistive technology reads of it.
#include "rurudozs_log_box.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {
// init() adds this line first, so it is item 0 of m_box_, and after a first Fill "entry 7" sits at
// index 7.
const QString kTitle = QStringLiteral("RAKO TESTER LOG");

// An entry that reports its own deletion.
class WatchedEntry : public TraceMessage {
  public:
    // The flag has to outlive the entry, whose destructor writes through the pointer.
    WatchedEntry(const QString& text, bool* deleted) : TraceMessage(text), m_deleted_(deleted) {}
    ~WatchedEntry() override { *m_deleted_ = true; }

  private:
    bool* m_deleted_;
};

std::unique_ptr<TraceEvent> message(const QString& text) { return std::make_unique<TraceMessage>(text); }

// Counts the paints a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 for a paint and 0 for another event. Returning false passes the
        // event on, so the watched widget still paints.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Item texts from `first` on.
QStringList texts(const CRurudozSLOGBox& box, int first = 0) {
    QStringList texts;
    for (int i = first; i < box.GetCount(); ++i) texts << box.GetItemText(i);
    return texts;
}
}  // namespace

class LogBoxTest : public QObject {
    Q_OBJECT

  private:
    // Made anew by init() before each test function, and before each row of a test with data, so
    // no log carries over.
    std::unique_ptr<CRurudozSLOGBox> m_box_;

    // Fills the log with `entries` one-line entries "entry 1" and so on.
    void Fill(int entries) {
        // The numbers start at 1 again on each call, so a second Fill repeats texts.
        for (int i = 1; i <= entries; ++i) m_box_->AddEntry(message(QStringLiteral("entry %1").arg(i)));
    }
    // One fixed pixel format, so that colours can be compared exactly whatever format the grab
    // had.
    QImage Grab() { return m_box_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The number of pixels of this colour in the row band of item `index`.
    int CountInLine(const QImage& image, int index, const QColor& colour) {
        // Cut to the image, so an item out of view gives an empty rectangle and a count of 0.
        // QRect's bottom and right are inclusive, hence the <= in both loops.
        const QRect rect = m_box_->GetItemRect(index).intersected(image.rect());
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) count += image.pixelColor(x, y) == colour;
        return count;
    }

  private slots:
    // As the dialogs set up their logs: font, title line, limit.
    void init() {
        m_box_ = std::make_unique<CRurudozSLOGBox>();
        m_box_->resize(480, 240);
        m_box_->SetLogFont(QStringLiteral("Lucida Console"));
        m_box_->AddEntry(message(kTitle));
        // No number is given, so the default maximum applies; the trimming tests expect it to be
        // 500 items, title included.
        m_box_->SetEntryLimit();
        m_box_->EnforceEntryLimit();
        m_box_->show();
        // The tests measure the viewport, count its paints and send it input, so the window has to
        // be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_box_.get()));
    }
    void cleanup() { m_box_.reset(); }

    void LogFontIsMonospaceAtEightPoints() {
        const QFontInfo info(m_box_->GetLogFont());
        QVERIFY(info.fixedPitch());
        QCOMPARE(info.pointSize(), 8);
        // The family is compared only where the font is installed; elsewhere a substitute passes
        // if it is fixed-pitch and 8 points.
        if (QFontDatabase::families().contains("Lucida Console")) QCOMPARE(info.family(), QString("Lucida Console"));
        // The text starts behind a column as wide as eleven zeros in the log font.
        QCOMPARE(m_box_->GetTextColumn(), QFontMetrics(m_box_->GetLogFont()).horizontalAdvance("00000000000"));
        QVERIFY(m_box_->GetLineHeight() > 0);
    }

    void AddingAppendsEveryLine() {
        QCOMPARE(m_box_->AddEntry(message("one")), 1);
        // The result is the index of the entry's last line. The empty parts between and after the
        // newlines are dropped, which leaves three lines at 2, 3 and 4, so 4 comes back.
        QCOMPARE(m_box_->AddEntry(std::make_unique<TraceError>("first\nsecond\n\nthird\n")), 4);
        QCOMPARE(texts(*m_box_), (QStringList{kTitle, "one", "first", "second", "third"}));
        // The entry itself, then continuation lines that refer back to it.
        const TraceEvent* entry = m_box_->GetItem(2);
        for (int k = 0; k < 3; ++k) {
            const TraceEvent* line = m_box_->GetItem(2 + k);
            QCOMPARE(line->GetLineIndex(), k);
            QCOMPARE(line->GetEntryLineCount(), 3);
            QCOMPARE(line->GetColor(), QColor(225, 19, 24));
            QCOMPARE(line->GetSequenceNumber(), entry->GetSequenceNumber() + k);
        }
        // A continuation line has a type of its own, though it reports the colour and line count
        // of its entry.
        QVERIFY(dynamic_cast<const TraceExtended*>(m_box_->GetItem(3)));
        // The next entry's number comes after those of the continuation lines.
        m_box_->AddEntry(message("next"));
        QCOMPARE(m_box_->GetItem(5)->GetSequenceNumber(), entry->GetSequenceNumber() + 3);
        // A null entry is refused with -1 and adds nothing: title, "one", three error lines and
        // "next" still make 6.
        QCOMPARE(m_box_->AddEntry(nullptr), -1);
        QCOMPARE(m_box_->GetCount(), 6);
    }

    void EmptyTextShowsAsOneEmptyLine() {
        QCOMPARE(m_box_->AddEntry(message("")), 1);
        // Both newlines separate nothing but empty parts, yet the entry keeps one line, so it
        // lands at 2 and not at 3.
        QCOMPARE(m_box_->AddEntry(message("\n\n")), 2);
        QCOMPARE(texts(*m_box_, 1), (QStringList{"", ""}));
        m_box_->SetCurrentEntry(2);
        Grab();  // painting an empty line must not fail
    }

    void FollowsTheEndWhileItIsInView() {
        Fill(100);
        const int last = m_box_->GetCount() - 1;
        // At the end, top index plus page size equals the count: with 101 items and a page of 20,
        // the top would be 81.
        QCOMPARE(m_box_->GetTopIndex(), m_box_->GetCount() - m_box_->GetItemsPerPage());
        // The last line has to be wholly visible, not cut off at the lower edge.
        QVERIFY(m_box_->GetItemRect(last).bottom() < m_box_->viewport()->height());
        // Three lines arrive in one call, so the view has to move by three to stay at the end.
        m_box_->AddEntry(std::make_unique<TraceData>("a\nb\nc"));
        QCOMPARE(m_box_->GetTopIndex(), m_box_->GetCount() - m_box_->GetItemsPerPage());

        // Scrolled away from the end, the view stays where the user put it.
        m_box_->SetTopIndex(10);
        // The log now holds 101 + 3 + 20 = 124 items, well below the limit, so no trimming can
        // shift what index 10 shows.
        Fill(20);
        QCOMPARE(m_box_->GetTopIndex(), 10);
    }

    void ABurstIsPaintedOncePerPause() {
        // The scroll bar is a widget of its own with its own paint events, so it needs a second
        // counter.
        PaintCounter lines, scroll_bar;
        m_box_->viewport()->installEventFilter(&lines);
        m_box_->verticalScrollBar()->installEventFilter(&scroll_bar);
        // Lets the redraw still held back from init() happen first, so that the counts set to zero
        // below cover the burst alone.
        QTRY_VERIFY(!m_box_->IsRedrawSuspended());
        QCoreApplication::processEvents();
        lines.paints = scroll_bar.paints = 0;

        // Entries arrive one at a time with the event loop running between
        // them, as notifications reach the GUI thread.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 300; ++i) {
            m_box_->AddEntry(message(QStringLiteral("line %1").arg(i)));
            QVERIFY(m_box_->IsRedrawSuspended());
            QCoreApplication::processEvents();
        }
        // One paint is allowed for each full delay that passed, plus one. Were the delay 50 ms, a
        // burst of 120 ms would be allowed 120 / 50 + 1 = 3. Measuring the time keeps the bound
        // fair on a slow machine.
        const int pauses = int(clock.elapsed() / CRurudozSLOGBox::kRedrawDelayMs) + 1;
        QVERIFY2(lines.paints <= pauses, qPrintable(QString("%1 paints").arg(lines.paints)));
        QVERIFY2(scroll_bar.paints <= pauses, qPrintable(QString("%1 paints").arg(scroll_bar.paints)));

        // Once the burst is over, the last state shows.
        const int before = lines.paints;
        // The paint may come some time after the suspension ends, so the two are waited for one
        // after the other.
        QTRY_VERIFY(!m_box_->IsRedrawSuspended());
        QTRY_VERIFY(lines.paints > before);
        QCOMPARE(m_box_->GetTopIndex(), m_box_->GetCount() - m_box_->GetItemsPerPage());
    }

    void TrimsOneEntryForEachAddedAtTheLimit() {
        // The title and 499 entries make exactly 500, which is still allowed; the next entry is
        // the first to push one out.
        Fill(499);
        QCOMPARE(m_box_->GetCount(), 500);
        m_box_->AddEntry(message("entry 500"));
        QCOMPARE(m_box_->GetCount(), 500);
        QCOMPARE(m_box_->GetItemText(0), kTitle);
        // "entry 1" has gone and the title has stayed, so trimming starts below the title.
        QCOMPARE(m_box_->GetItemText(1), QString("entry 2"));
        QCOMPARE(m_box_->GetItemText(499), QString("entry 500"));
    }

    void TrimmingAThreeLineEntryLeavesPlaceholders() {
        m_box_->AddEntry(std::make_unique<TraceWarning>("first\nsecond\nthird"));
        // 1 title line, 3 warning lines and 496 entries make 500.
        Fill(496);
        QCOMPARE(m_box_->GetCount(), 500);

        m_box_->AddEntry(message("new"));
        QCOMPARE(m_box_->GetCount(), 500);
        // One new line needs one free place, so only one of the warning's three lines goes and the
        // other two turn into placeholders: 1 + 2 + 496 + 1 = 500.
        QCOMPARE(texts(*m_box_).mid(0, 4), (QStringList{kTitle, "...", "...", "entry 1"}));
        QCOMPARE(m_box_->GetItemText(499), QString("new"));
        // The placeholders are entries of their own, removed one at a time.
        QCOMPARE(m_box_->GetItem(1)->GetLineCount(), 1);
        QCOMPARE(m_box_->GetItem(1)->GetColor(), QColor(255, 255, 255));
        m_box_->AddEntry(message("newer"));
        // This second addition takes one placeholder and the third takes the other, so "entry 1"
        // is still there at the end.
        QCOMPARE(texts(*m_box_).mid(0, 3), (QStringList{kTitle, "...", "entry 1"}));
        m_box_->AddEntry(message("newest"));
        QCOMPARE(texts(*m_box_).mid(0, 2), (QStringList{kTitle, "entry 1"}));
        QCOMPARE(m_box_->GetCount(), 500);
    }

    void TheLimitAllowsOneEntryToOverrun() {
        // 499 items are one below the limit, so the next entry goes in whole without trimming, and
        // its three lines bring the count to 502.
        Fill(498);
        m_box_->AddEntry(message("a\nb\nc"));
        QCOMPARE(m_box_->GetCount(), 502);
        m_box_->AddEntry(message("d"));
        // Three items have to go before "d" fits: 502 - 3 + 1 = 500.
        QCOMPARE(m_box_->GetCount(), 500);
        QCOMPARE(m_box_->GetItemText(0), kTitle);
    }

    void EnforcingTheLimitTrimsFromTheTop() {
        CRurudozSLOGBox box;
        box.resize(300, 200);
        for (int i = 0; i < 600; ++i) box.AddEntry(message(QString::number(i)));
        QCOMPARE(box.GetCount(), 600);
        box.EnforceEntryLimit();  // trimming on, but no maximum set yet
        QCOMPARE(box.GetCount(), 600);
        box.SetEntryLimit();
        box.EnforceEntryLimit();
        // Trimming stops one below the maximum, which leaves room for the next entry. 600 - 499 =
        // 101 items go, "0" to "100", so "101" comes first.
        QCOMPARE(box.GetCount(), 499);
        QCOMPARE(box.GetItemText(0), QString("101"));
        box.AddEntry(message("600"));
        // "600" fills the log to 500; "601" then has to push one out, so the count stays there.
        box.AddEntry(message("601"));
        QCOMPARE(box.GetCount(), 500);
    }

    void TheCurrentEntryStaysOnItsEntryWhenTrimmed() {
        Fill(499);
        m_box_->SetCurrentEntry(300);
        // Trimming "entry 1" moves this entry from index 300 to 299. The text is compared because
        // the index has to change for the selection to stay put.
        const QString current = m_box_->GetItemText(300);
        m_box_->AddEntry(std::make_unique<TraceMessage>("x"));
        QCOMPARE(m_box_->GetItemText(m_box_->GetCurrentEntry()), current);
    }

    void ClearKeepsTheTitleLine() {
        // With the title alone in the log, clearing must leave it in place.
        m_box_->ClearLog();
        QCOMPARE(texts(*m_box_), QStringList{kTitle});

        Fill(5);
        // The 300 characters widen the horizontal extent, which clearing has to bring down again.
        m_box_->AddEntry(std::make_unique<TraceError>("long line " + QString(300, 'x') + "\nsecond"));
        const unsigned wide = m_box_->GetHorizontalExtent();
        m_box_->SetCurrentEntry(4);
        m_box_->ClearLog();
        QCOMPARE(texts(*m_box_), QStringList{kTitle});
        // The entry that was current has been removed, so the title becomes current.
        QCOMPARE(m_box_->GetCurrentEntry(), 0);
        QVERIFY(m_box_->GetHorizontalExtent() < wide);
        QCOMPARE(m_box_->AddEntry(message("after")), 1);
    }

    void ClearKeepsAWholeMultiLineTitle() {
        CRurudozSLOGBox box;
        // The title is the whole first entry, so both of its lines must survive, not just item 0.
        box.AddEntry(message("title\nsubtitle"));
        box.AddEntry(message("a\nb"));
        box.ClearLog();
        QCOMPARE(texts(box), (QStringList{"title", "subtitle"}));
    }

    void KeysMoveBetweenEntries_data() {
        // The log: title (0), "a" (1), "b" with three lines (2 to 4), "c" (5).
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current");
        QTest::newRow("down from the title") << 0 << int(Qt::Key_Down) << 1;
        QTest::newRow("down onto a multi-line entry") << 1 << int(Qt::Key_Down) << 2;
        QTest::newRow("down over a multi-line entry") << 2 << int(Qt::Key_Down) << 5;
        // The keys stop at either end of the log and do not wrap round.
        QTest::newRow("down on the last entry") << 5 << int(Qt::Key_Down) << 5;
        QTest::newRow("up onto a multi-line entry") << 5 << int(Qt::Key_Up) << 2;
        QTest::newRow("up from a continuation line") << 4 << int(Qt::Key_Up) << 1;
        QTest::newRow("up on the first entry") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("home") << 4 << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << 1 << int(Qt::Key_End) << 5;
        QTest::newRow("other keys leave it") << 2 << int(Qt::Key_A) << 2;
    }
    void KeysMoveBetweenEntries() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, current);
        m_box_->AddEntry(message("a"));
        m_box_->AddEntry(message("b\nb2\nb3"));
        m_box_->AddEntry(message("c"));
        m_box_->SetCurrentEntry(start);
        QTest::keyClick(m_box_.get(), Qt::Key(key));
        QCOMPARE(m_box_->GetCurrentEntry(), current);
    }

    void HomeAndEndScrollToTheEnds() {
        Fill(100);
        m_box_->AddEntry(message("last\nentry"));
        QTest::keyClick(m_box_.get(), Qt::Key_Home);
        QCOMPARE(m_box_->GetTopIndex(), 0);
        QCOMPARE(m_box_->GetCurrentEntry(), 0);
        QTest::keyClick(m_box_.get(), Qt::Key_End);
        // The current index names an entry's first line, and the last entry has two lines, hence
        // count - 2.
        QCOMPARE(m_box_->GetCurrentEntry(), m_box_->GetCount() - 2);
        QCOMPARE(m_box_->GetTopIndex(), m_box_->GetCount() - m_box_->GetItemsPerPage());
    }

    void ArrowKeysKeepTheCurrentEntryInView() {
        Fill(100);
        QTest::keyClick(m_box_.get(), Qt::Key_Home);
        // 60 lines would fit into the box's 240 pixels only at 4 pixels each, so the view has to
        // scroll along the way.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(m_box_.get(), Qt::Key_Down);
            const QRect line = m_box_->GetItemRect(m_box_->GetCurrentEntry());
            QVERIFY2(line.top() >= 0 && line.bottom() < m_box_->viewport()->height(), qPrintable(QString::number(i)));
        }
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(m_box_.get(), Qt::Key_Up);
            const QRect line = m_box_->GetItemRect(m_box_->GetCurrentEntry());
            QVERIFY2(line.top() >= 0 && line.bottom() < m_box_->viewport()->height(), qPrintable(QString::number(i)));
        }
        // 60 steps up undo the 60 down and end on the title again.
        QCOMPARE(m_box_->GetCurrentEntry(), 0);
    }

    void PageKeysScrollAPage() {
        Fill(100);
        QTest::keyClick(m_box_.get(), Qt::Key_Home);
        QTest::keyClick(m_box_.get(), Qt::Key_PageDown);
        // From top index 0, one page down puts the top at exactly one page, with no line of
        // overlap.
        QCOMPARE(m_box_->GetTopIndex(), m_box_->GetItemsPerPage());
        QTest::keyClick(m_box_.get(), Qt::Key_PageUp);
        QCOMPARE(m_box_->GetTopIndex(), 0);
    }

    void LeftAndRightScrollSideways() {
        // 400 characters are wider than the 480-pixel box, which the next check confirms;
        // otherwise there would be nothing to scroll.
        m_box_->AddEntry(message(QString(400, 'w')));
        QVERIFY(m_box_->GetHorizontalExtent() > unsigned(m_box_->viewport()->width()));
        QCOMPARE(m_box_->horizontalScrollBar()->value(), 0);
        QTest::keyClick(m_box_.get(), Qt::Key_Right);
        QTest::keyClick(m_box_.get(), Qt::Key_Right);
        const int scrolled = m_box_->horizontalScrollBar()->value();
        QVERIFY(scrolled > 0);
        QTest::keyClick(m_box_.get(), Qt::Key_Left);
        // Only the direction is checked, so the width of a step can change without breaking this
        // test.
        QVERIFY(m_box_->horizontalScrollBar()->value() < scrolled);
    }

    void OneWheelNotchOfAnySizeScrollsFiveLines_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("top");
        // The view starts at 20, so five lines down give 25 and five up give 15. The sign of the
        // delta decides, not its size.
        QTest::newRow("one notch down") << -120 << 25;
        QTest::newRow("a fine step down") << -8 << 25;
        QTest::newRow("a fast spin down") << -1200 << 25;
        QTest::newRow("one notch up") << 120 << 15;
        QTest::newRow("a fine step up") << 1 << 15;
        QTest::newRow("sideways") << 0 << 20;
    }
    void OneWheelNotchOfAnySizeScrollsFiveLines() {
        QFETCH(int, delta);
        QFETCH(int, top);
        Fill(200);
        m_box_->SetTopIndex(20);
        const QPoint at(10, 10);
        // For the sideways row the 120 goes into the horizontal part, so the event is still a real
        // turn of the wheel but has no vertical share.
        QWheelEvent wheel(at, m_box_->viewport()->mapToGlobal(at), QPoint(), QPoint(delta == 0 ? 120 : 0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns after the event has been handled, so the new top index can be read at
        // once.
        QApplication::sendEvent(m_box_->viewport(), &wheel);
        QCOMPARE(m_box_->GetTopIndex(), top);
    }

    void TheCurrentEntryIsDrawnYellowOnDarkBlue() {
        const QColor yellow(255, 255, 0), dark_blue(0, 0, 128), black(0, 0, 0);
        const QColor error_colour(225, 19, 24), trace_colour(145, 145, 255);
        m_box_->AddEntry(std::make_unique<TraceError>("failed\ndetail"));
        m_box_->AddEntry(std::make_unique<TraceTrace>("RAKO_Version"));
        m_box_->SetCurrentEntry(2);  // the error's second line: the whole error entry
        const QImage image = Grab();
        // Four pixels from the right edge, beyond the end of these short texts, so the pixel shows
        // the line's background.
        const int right = m_box_->viewport()->width() - 4;
        for (int line : {1, 2}) {
            QCOMPARE(image.pixelColor(right, m_box_->GetItemRect(line).center().y()), dark_blue);
            QVERIFY(CountInLine(image, line, yellow) > 0);
            // Yellow replaces the entry's own colour completely while the entry is current.
            QCOMPARE(CountInLine(image, line, error_colour), 0);
        }
        // The title and the trace line lie on either side of the current entry and must keep their
        // own look.
        for (int line : {0, 3}) {
            QCOMPARE(image.pixelColor(right, m_box_->GetItemRect(line).center().y()), black);
            QCOMPARE(CountInLine(image, line, yellow), 0);
        }
        QVERIFY(CountInLine(image, 0, QColor(255, 255, 255)) > 0);
        QVERIFY(CountInLine(image, 3, trace_colour) > 0);
        // Below the last line the background stays black.
        QCOMPARE(image.pixelColor(right, m_box_->GetItemRect(6).center().y()), black);
    }

    void ClickingALineMakesItsEntryCurrent() {
        m_box_->AddEntry(message("a"));
        m_box_->AddEntry(message("b\nb2\nb3"));
        // Item 4 is "b3", the last line of the entry that starts at 2, so the click makes 2
        // current.
        QTest::mousePress(m_box_->viewport(), Qt::LeftButton, {}, m_box_->GetItemRect(4).center());
        QCOMPARE(m_box_->GetCurrentEntry(), 2);
        QTest::mousePress(m_box_->viewport(), Qt::LeftButton, {}, m_box_->GetItemRect(1).center());
        QCOMPARE(m_box_->GetCurrentEntry(), 1);
        // Below the last line there is nothing to pick.
        QTest::mousePress(m_box_->viewport(), Qt::LeftButton, {}, m_box_->GetItemRect(8).center());
        QCOMPARE(m_box_->GetCurrentEntry(), 1);
    }

    void AddingAfterTheBoxIsGoneDeletesTheEntry() {
        // QPointer turns null when the box is deleted, which lets add_entry tell that the box has
        // gone.
        QPointer<CRurudozSLOGBox> box = new CRurudozSLOGBox;
        bool kept = false;
        // This box has no title line, so its first entry gets index 0.
        QCOMPARE(add_entry(box, std::make_unique<WatchedEntry>("kept", &kept)), 0);
        QVERIFY(!kept);
        delete box.data();
        QVERIFY(kept);  // the box deleted the entry it owned
        bool late = false;
        // The entry was handed over by unique_ptr, so it has to be deleted even though no box took
        // it; otherwise it would leak.
        QCOMPARE(add_entry(box, std::make_unique<WatchedEntry>("late", &late)), -1);
        QVERIFY(late);
    }

    void AccessibilityReadsEveryLine() {
        m_box_->setAccessibleDescription("1009");
        m_box_->AddEntry(message("Connected to Dralo (Handle: 0, Port: 5101)"));
        m_box_->AddEntry(std::make_unique<TraceError>("Error occurred: PRJ_LOAD\nError detail  : none"));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_box_.get());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Description), QString("1009"));
        // Each line is a child of the list, not each entry: title, message and two error lines
        // make 4.
        QCOMPARE(list->childCount(), m_box_->GetCount());
        const QStringList expected{kTitle, "Connected to Dralo (Handle: 0, Port: 5101)", "Error occurred: PRJ_LOAD",
                                   "Error detail  : none"};
        for (int i = 0; i < expected.size(); ++i) {
            QAccessibleInterface* line = list->child(i);
            QVERIFY(line && line->isValid());
            QCOMPARE(line->role(), QAccessible::ListItem);
            QCOMPARE(line->text(QAccessible::Name), expected[i]);
            QCOMPARE(line->parent(), list);
            // child() and indexOfChild() have to agree, so that a reader can go from the list to a
            // line and back.
            QCOMPARE(list->indexOfChild(line), i);
            // No test step has set a current entry yet, so the title is the selected line.
            QCOMPARE(line->state().selected, i == 0);
        }
        // One past the last line there is no child, and null comes back.
        QVERIFY(!list->child(expected.size()));

        // The lines follow the box as it changes.
        m_box_->SetCurrentEntry(3);
        // Index 3 is the error's second line; both of its lines count as selected, just as both
        // are painted highlighted.
        QVERIFY(list->child(2)->state().selected && list->child(3)->state().selected);
        m_box_->ClearLog();
        // The same list interface is asked again, so it has to read the box's present state and
        // not an earlier one.
        QCOMPARE(list->childCount(), 1);
        QCOMPARE(list->child(0)->text(QAccessible::Name), kTitle);
    }
};

QTEST_MAIN(LogBoxTest)
#include "log_box_test.moc"

// Traffic entries become log lines of a level, or lines of the Vantor page;
// the tester's callbacks turn the library's reports into notifications and
// never read beyond what a message holds.
#include <QTest>
#include <cstring>
#include <string>

#include "notifications.h"
#include "tester_callbacks.h"
#include "tester_fixture.h"
#include "traffic_classifier.h"

using namespace rako::tester;

namespace {
// A traffic entry: time stamp, tag at column 12, then the message name
// column and from column 42 the summary.
std::string entry(const char* tag, const char* summary = "[OK]") {
    // The time stamp and its blank fill columns 0 to 11, the five characters of the tag end at
    // column 16, and the bracketed name covers 18 to 40. With the default summary the entry is 46
    // characters long.
    return std::string("12:34:56.78 ") + tag + " [PRJ_BUILD            ] " + summary;
}
// Keeps the first n characters. A text shorter than n would be filled up with blanks instead.
std::string cut(std::string text, size_t n) {
    text.resize(n, ' ');
    return text;
}

// Copies bytes, so the offset need not be aligned. The four bytes must lie within aData.
void put_word(DRWIRE_MSG& msg, size_t offset, uint32_t value) { std::memcpy(msg.aData + offset, &value, 4); }

// A message of dataLength data bytes: first word, then the text at
// textOffset with statedLength at lengthOffset.
DRWIRE_MSG message_with(uint32_t code, uint32_t data_length, uint32_t first_word, size_t length_offset,
                        uint32_t stated_length, size_t text_offset, const std::string& text) {
    // Everything not set below stays zero. The length is written after the first word and replaces
    // it when lengthOffset is 0, as for build output. The text is copied without a NUL, so a
    // reader has to rely on the lengths.
    DRWIRE_MSG msg{};
    msg.nCode = code;
    msg.nDataLen = data_length;
    put_word(msg, 0, first_word);
    put_word(msg, length_offset, stated_length);
    std::memcpy(msg.aData + text_offset, text.data(), text.size());
    return msg;
}
}  // namespace

// The table test feeds texts straight to the classifier. The other two install a hand-over as the
// notification target, call the callbacks as the library would, and compare what the recorder
// received.
class TrafficDisplayTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest runs Classification once for each row built here. The column names must match the
    // names fetched there.
    void Classification_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("toVantor");
        QTest::addColumn<int>("level");
        const auto row = [](const char* name, const std::string& text, bool vantor, int level) {
            QTest::newRow(name) << QString::fromStdString(text) << vantor << level;
        };
        row("command sent", entry("[-->]"), false, LEVEL_MESSAGE);
        // 17 is the shortest length that holds the whole tag: 12 columns before it and 5
        // characters of its own. At 16 the closing bracket is missing and the entry becomes an
        // error, whatever its tag was.
        row("command sent, 17 characters", cut(entry("[-->]"), 17), false, LEVEL_MESSAGE);
        row("command sent, 16 characters", cut(entry("[-->]"), 16), false, LEVEL_ERROR);
        row("call entry", entry("[T->]"), false, LEVEL_TRACE);
        row("call exit", cut(entry("[<-T]"), 17), false, LEVEL_TRACE);
        row("target agent", cut(entry("[VNT]"), 17), true, LEVEL_MESSAGE);
        row("target agent, 16 characters", cut(entry("[VNT]"), 16), false, LEVEL_ERROR);
        row("response", entry("[<--]"), false, LEVEL_COMMENT);
        // Responses and notifications need part of their summary as well: 45 characters reach
        // three into it, here "[OK", while 44 are too few.
        row("response, 45 characters", cut(entry("[<--]"), 45), false, LEVEL_COMMENT);
        row("response, 44 characters", cut(entry("[<--]"), 44), false, LEVEL_ERROR);
        row("response, 17 characters", cut(entry("[<--]"), 17), false, LEVEL_ERROR);
        row("failed response", entry("[<--]", "[DR_STATUS_NO_PROJECT     ]"), false, LEVEL_ERROR);
        // 46 characters leave "[DR_" of the summary, which is not yet enough to count as a failure
        // status.
        row("status name cut short", cut(entry("[<--]", "[DR_STATUS"), 46), false, LEVEL_COMMENT);
        row("notification", entry("[<==]", "[OK] 250"), false, LEVEL_WARNING);
        row("notification, 45 characters", cut(entry("[<==]"), 45), false, LEVEL_WARNING);
        row("notification, 44 characters", cut(entry("[<==]"), 44), false, LEVEL_ERROR);
        row("failed notification", entry("[<==]", "[DR_STATUS_BUILD_FAILED  ]"), false, LEVEL_ERROR);
        // A summary that does not begin with a bracketed status is no failure either.
        row("raw dump of a response", entry("[<--]", "00 30 00 00 20 00"), false, LEVEL_COMMENT);
        row("unknown tag", entry("[???]"), false, LEVEL_ERROR);
        // The extra digit moves the tag to column 13. Tags are recognised at their fixed column
        // only, so a valid one is not found there.
        row("hour of three digits", "1" + entry("[-->]"), false, LEVEL_ERROR);
        row("target agent, hour of three digits", "1" + entry("[VNT]"), false, LEVEL_ERROR);
        row("empty", "", false, LEVEL_ERROR);
    }
    void Classification() {
        QFETCH(QString, text);
        QFETCH(bool, toVantor);
        QFETCH(int, level);
        const std::string bytes = text.toStdString();
        const TrafficClass traffic = classify_traffic(bytes);
        QCOMPARE(traffic.route == TrafficRoute::VantorLog, toVantor);
        QCOMPARE(traffic.level, level);
    }

    void LogCallbackSendsTheTextUnchangedAndCutToItsBlock() {
        // The recorder is declared first and so outlives the hand-over that refers to it. The
        // target is reset before either goes out of scope, so that no later callback reaches a
        // destroyed object.
        test::NotificationRecorder recorder;
        NotificationHandOver hand_over(recorder);
        set_notification_target(&hand_over);
        // The percent signs, one of them last in the text, would be altered or misread if the text
        // were ever used as a format string.
        const std::string formats = entry("[<--]", "[OK] value %d of %s 100%");
        tester_log_callback(formats.c_str(), int32_t(formats.size()));
        const std::string vantor = entry("[VNT]", "agent says %n");
        tester_log_callback(vantor.c_str(), int32_t(vantor.size()));
        // The entry has 46 characters and 5000 more, 5046 in all. The check below expects only the
        // first kLogTextMax of them.
        const std::string long_text = entry("[-->]") + std::string(5000, 'x');
        tester_log_callback(long_text.c_str(), int32_t(long_text.size()));
        set_notification_target(nullptr);

        const auto seen = recorder.Taken();
        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(std::get<LogLine>(seen[0]).level, int32_t(LEVEL_COMMENT));
        QCOMPARE(test::line_text(seen[0]), QString::fromStdString(formats));
        QCOMPARE(std::get<VantorLine>(seen[1]).level, int32_t(LEVEL_MESSAGE));
        QCOMPARE(test::line_text(seen[1]), QString::fromStdString(vantor));
        QCOMPARE(test::line_text(seen[2]), QString::fromStdString(long_text.substr(0, kLogTextMax)));
    }

    void NotificationCallbackReports() {
        test::NotificationRecorder recorder;
        NotificationHandOver hand_over(recorder);
        set_notification_target(&hand_over);
        // Differs from the handle 0 passed as first argument, so the check below shows that the
        // reported handle is read from the data.
        int32_t lost = 3;
        tester_notify_callback(0, RAKO_CB_DISCONNECTED, &lost);
        // Progress: kind at data offset 0, text length at 16, text from 20.
        DRWIRE_MSG text = message_with(ASYNC_MSG, 25, PRJ_PBAR_TEXT, 16, 5, 20, "hello");
        tester_notify_callback(0, RAKO_CB_PBAR, &text);
        // A stated length beyond the message is limited to what it holds.
        DRWIRE_MSG init = message_with(ASYNC_MSG, 23, PRJ_PBAR_INIT, 16, 100000, 20, "250");
        tester_notify_callback(0, RAKO_CB_PBAR, &init);
        DRWIRE_MSG other = message_with(ASYNC_MSG, 25, PRJ_BUILD_COMPLETE, 16, 5, 20, "hello");
        tester_notify_callback(0, RAKO_CB_PBAR, &other);  // not a progress kind
        // Build output: PRJDATA nLen, nCode, then the text.
        DRWIRE_MSG line = message_with(PRJ_BUILD_OUTPUT, 8 + 9, 4000, 0, 4000, 8, "main.c(3)");
        tester_notify_callback(0, RAKO_CB_BUILD_OUTPUT, &line);
        tester_notify_callback(0, RAKO_CB_ASYNC_MSG, &text);  // reaches the tester through the traffic log
        set_notification_target(nullptr);

        const auto seen = recorder.Taken();
        // Six calls give four notifications: the PRJ_BUILD_COMPLETE message and the one sent as
        // RAKO_CB_ASYNC_MSG produce none.
        QCOMPARE(seen.size(), size_t(4));
        QCOMPARE(std::get<ConnectionLost>(seen[0]).handle, 3);
        QCOMPARE(std::get<ProgressText>(seen[1]).text, std::string("hello"));
        QCOMPARE(std::get<ProgressInit>(seen[2]).text, std::string("250"));
        QCOMPARE(std::get<BuildLine>(seen[3]).text, std::string("main.c(3)"));
    }
};

QTEST_MAIN(TrafficDisplayTest)
#include "traffic_display_test.moc"

// The Project page's requests, byte for byte, from the texts of its fields.
#include <QTest>

#include "project_requests.h"
#include "request_bytes.h"

using namespace rako::tester;
using namespace rako::tester::test;

// Checks the builders that turn the Project page's field texts into request records, without a
// window or an IDE. Each builder's result holds either a finished record or a refusal, so a test
// first picks one side with record_of or refused and then compares command, length and raw bytes.
// Expected bytes are written as literals, with every number a little-endian 32-bit word. The tests
// share no state and can run in any order; the table-driven ones take their rows from the slot of
// the same name ending in _data.
Q_DECLARE_METATYPE(ProjectField)

namespace {
// Not zero, so a record whose handle was never filled in would not match.
constexpr int32_t kHandle = 3;
// Five 4-byte words come before it: eOption, iTarget, iGroup, iFile and iItem. The four indexes
// count from this offset, not from the start of the record.
constexpr size_t kBuffer = 20;  // szBuffer of a TRNOPT

// The selection is the index of the option combo's item, or -1 for text that matches no item. The
// texts go in untrimmed, since trimming and cutting are what the builder is tested for.
OptionFields option_fields(const char* target, const char* group, const char* file, const char* option,
                           int32_t selection) {
    OptionFields fields;
    fields.target = QString::fromLatin1(target);
    fields.group = QString::fromLatin1(group);
    fields.file = QString::fromLatin1(file);
    fields.option_string = QString::fromLatin1(option);
    fields.selection = selection;
    return fields;
}
}  // namespace

class ProjectRequestsTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row leaves one field unusable and names the message, the field to focus and whether to
    // beep. Fields of blanks alone must count as missing, just as empty ones do.
    void Refusals_data() {
        QTest::addColumn<int>("request");  // 0 add group, 1 enum files, 2 add file, 3 read, 4 write
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("message");
        QTest::addColumn<ProjectField>("focus");
        QTest::addColumn<bool>("beep");
        const QString none;
        QTest::newRow("group name missing")
            << 0 << none << none << none << 0 << "No group name specified!" << ProjectField::GroupName << true;
        QTest::newRow("enum files, group of blanks")
            << 1 << "   " << none << none << 0 << "No group name specified!" << ProjectField::GroupName << true;
        QTest::newRow("add file without group")
            << 2 << " "
            << "main.c" << none << 0 << "No group name specified!" << ProjectField::GroupName << true;
        QTest::newRow("add file without file")
            << 2 << "Source"
            << "  " << none << 0 << "No file name specified!" << ProjectField::FileName << true;
        QTest::newRow("read without target")
            << 3 << none << none << "  " << 0 << "At least the target name is required !" << ProjectField::Target
            << true;
        QTest::newRow("read, file without group")
            << 3 << ""
            << "main.c"
            << "T" << 0 << "File name specified without a group name!" << ProjectField::OptionGroup << true;
        QTest::newRow("write memory ranges")
            << 4 << none << none << "T" << 10 << "Memory ranges are Read-Only!" << ProjectField::None << false;
        // Two faults at once: no target and a read-only option. The target's message must win,
        // which pins the order of the two checks.
        QTest::newRow("write memory ranges, no target first")
            << 4 << none << none << "" << 10 << "At least the target name is required !" << ProjectField::Target
            << true;
    }
    void Refusals() {
        QFETCH(int, request);
        QFETCH(QString, group);
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(int, selection);
        ProjectRequest built;
        switch (request) {
            case 0:
                built = group_request(PRJ_ADD_GROUP, kHandle, group);
                break;
            case 1:
                built = enum_files_request(kHandle, group);
                break;
            case 2:
                built = file_request(PRJ_ADD_FILE, kHandle, group, file);
                break;
            // Requests 3 and 4 share one builder, whose first argument is true for a write. The
            // option string stays empty because no refusal in the table depends on it.
            default: {
                OptionFields fields;
                fields.target = target;
                fields.group = group;
                fields.file = file;
                fields.selection = selection;
                built = option_request(request == 4, kHandle, fields);
            }
        }
        // Null when the builder made a record instead, so the check below must come before the
        // fields are read.
        const auto* refusal = refused(built);
        QVERIFY(refusal);
        QTEST(QString::fromLatin1(refusal->message), "message");
        QTEST(refusal->focus, "focus");
        QTEST(refusal->beep, "beep");
    }

    void GroupNamesLoseLeadingBlanksOnly() {
        // The result needs a name of its own: record_of returns a pointer into it, and its
        // overload for temporaries is deleted.
        const auto built = group_request(PRJ_DEL_GROUP, kHandle, QStringLiteral("  My Group  "));
        const RequestRecord* record = record_of(built);
        QVERIFY(record);
        QCOMPARE(record->command, uint32_t(PRJ_DEL_GROUP));
        QCOMPARE(record->handle, kHandle);
        // raw() drops the NUL the compiler adds to a literal, so the \0 written at the end is the
        // terminator that the record itself must carry.
        QCOMPARE(data(*record), raw("\0\0\0\0\0\0\0\0My Group  \0"));
        QCOMPARE(record->length, 8u + 10 + 1);
    }

    // One character over the limit: of 128 only 127 stay, giving 8 + 127 + 1 = 136 bytes.
    void GroupNamesAreCutTo127Characters() {
        const auto built = group_request(PRJ_ADD_GROUP, kHandle, QString(128, QLatin1Char('g')));
        QCOMPARE(record_of(built)->length, 8u + 127 + 1);
    }

    void AddFileSendsGroupFileAndAClosingNul() {
        const auto built =
            file_request(PRJ_ADD_FILE, kHandle, QStringLiteral(" Source"), QStringLiteral("src/new file.c "));
        const RequestRecord* record = record_of(built);
        QVERIFY(record);
        QCOMPARE(record->command, uint32_t(PRJ_ADD_FILE));
        QCOMPARE(data(*record), raw("\0\0\0\0\0\0\0\0Source\0src/new file.c \0\0"));
        // Eight zero bytes, "Source" with its NUL (7), the file name with its inner and trailing
        // blanks and its NUL (16), then the NUL that closes the list: 32 bytes.
        QCOMPARE(record->length, 8u + 7 + 16 + 1);
        QVERIFY(zero_from(*record, record->length));
    }

    // The leading count is 8 for "Startup " with its trailing blank kept. It leaves out the NUL,
    // although the record's length includes it.
    void EnumFilesSendsTheGroupAsACountedString() {
        const auto built = enum_files_request(kHandle, QStringLiteral("  Startup "));
        const RequestRecord* record = record_of(built);
        QVERIFY(record);
        QCOMPARE(record->command, uint32_t(PRJ_ENUM_FILES));
        QCOMPARE(data(*record), raw("\x08\0\0\0Startup \0"));
        QCOMPARE(record->length, 4u + 8 + 1);
    }

    // The buffer opens with a NUL, so index 0 stands for an absent string and the target starts at
    // index 1. A read carries no option string, hence "ignored" must not turn up, but it adds
    // 16384 bytes of room for the answer.
    void ReadWithTheTargetOnly() {
        const auto built = option_request(false, kHandle, option_fields("  Blinky Simulator", "", "", "ignored", 0));
        const RequestRecord* record = record_of(built);
        QVERIFY(record);
        QCOMPARE(record->command, uint32_t(PRJ_GET_OPTITEM));
        QCOMPARE(bytes(*record, 0, 20), raw("\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"));
        QCOMPARE(bytes(*record, kBuffer, 18), raw("\0Blinky Simulator\0"));
        QCOMPARE(record->length, 20u + 16 + 2 + 16384);
        QVERIFY(zero_from(*record, kBuffer + 18));  // the spare bytes for the answer are zero
    }

    // "T" and its NUL fill indexes 1 and 2, so the group starts at 3. The missing file keeps index
    // 0 and takes no byte in the buffer.
    void ReadWithTargetAndGroupButNoFile() {
        const auto built = option_request(false, kHandle, option_fields("T", "Source", "", "", 3));
        const RequestRecord* record = record_of(built);
        QCOMPARE(bytes(*record, 0, 20), raw("\x04\0\0\0\x01\0\0\0\x03\0\0\0\0\0\0\0\0\0\0\0"));
        QCOMPARE(bytes(*record, kBuffer, 10), raw("\0T\0Source\0"));
        QCOMPARE(record->length, 20u + 10 + 16384);
    }

    // Each index is the one before plus that string's length and NUL: 1, then 3, then 5, then 5 +
    // 9 + 1 = 15. The option string loses its leading blank but keeps the trailing one. A write
    // adds no room for an answer, so the record ends at 20 + 22 = 42 bytes.
    void WriteLaysOutEveryStringInOrder() {
        const auto built = option_request(true, kHandle, option_fields("T", "G", "src/led.c", " -DX=1 ", 5));
        const RequestRecord* record = record_of(built);
        QVERIFY(record);
        QCOMPARE(record->command, uint32_t(PRJ_SET_OPTITEM));
        // eOption 6 (C-Define), iTarget 1, iGroup 3, iFile 5, iItem 15
        QCOMPARE(bytes(*record, 0, 20), raw("\x06\0\0\0\x01\0\0\0\x03\0\0\0\x05\0\0\0\x0f\0\0\0"));
        QCOMPARE(bytes(*record, kBuffer, 22), raw("\0T\0G\0src/led.c\0-DX=1 \0"));
        QCOMPARE(record->length, 20u + 22);
    }

    // Three blanks trim to nothing, so iItem stays 0 and the buffer holds just the opening NUL and
    // "T" with its own.
    void WriteWithAnEmptyOptionStringHasNoItem() {
        const auto built = option_request(true, kHandle, option_fields("T", "", "", "   ", 0));
        const RequestRecord* record = record_of(built);
        QCOMPARE(bytes(*record, 0, 20), raw("\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"));
        QCOMPARE(record->length, 20u + 3);
    }

    void OptionCodesFollowTheComboItems_data() {
        QTest::addColumn<int>("selection");
        QTest::addColumn<uint32_t>("code");
        // Listed in the order of the combo's items, so the position in this array is the selection
        // that must yield the code.
        const uint32_t codes[] = {OPT_LMISC,  OPT_CMISC, OPT_AMISC,     OPT_CINCL,   OPT_AINCL,     OPT_CDEF,
                                  OPT_CUNDEF, OPT_ADEF,  OPT_COPTIMIZE, OPT_CODEGEN, OPT_MEMRANGES, OPT_ASNMEMRANGES};
        for (int i = 0; i < 12; ++i) QTest::addRow("item %d", i) << i << codes[i];
        QTest::newRow("typed text") << -1 << 0u;
    }
    void OptionCodesFollowTheComboItems() {
        QFETCH(int, selection);
        // A read, because a write of item 10, OPT_MEMRANGES, would be refused and leave no record
        // to look at.
        const auto built = option_request(false, kHandle, option_fields("T", "", "", "", selection));
        QTEST(read_word(*record_of(built), 0), "code");
    }

    // Every field is longer than its limit. With their NULs the strings take 126, 126, 254 and 510
    // bytes after the opening NUL, 1037 in all with the five words. The temporary byte arrays live
    // until the whole call is done, so their pointers stay valid while the fields are copied.
    void TheLongestOptionFieldsAreCut() {
        const auto built =
            option_request(true, kHandle,
                           option_fields(QByteArray(128, 't').constData(), QByteArray(128, 'g').constData(),
                                         QByteArray(256, 'f').constData(), QByteArray(512, 'o').constData(), 0));
        const RequestRecord* record = record_of(built);
        QCOMPARE(record->length, 20u + 1 + 126 + 126 + 254 + 510);
    }

    // Unlike the group's count for enumerating files, this one includes the NUL: 18 characters + 1
    // = 0x13. The path starts after two words, which makes 27 bytes.
    void LoadSendsThePathWithItsLength() {
        const RequestRecord record = load_request(kHandle, QStringLiteral("/work/p/blinky.dr2"));
        QCOMPARE(record.command, uint32_t(PRJ_LOAD));
        QCOMPARE(data(record), raw("\x13\0\0\0\0\0\0\0/work/p/blinky.dr2\0"));
        QCOMPARE(record.length, 0x13u + 8);
    }

    // The record has the same 44 bytes either way; the first word alone tells the simulator (1)
    // from the target (0).
    void DebugTargetSetsOnlyTheSimulatorBit() {
        const RequestRecord sim = debug_target_request(kHandle, true);
        const RequestRecord target = debug_target_request(kHandle, false);
        QCOMPARE(sim.command, uint32_t(PRJ_SET_DEBUG_TARGET));
        QCOMPARE(sim.length, 44u);
        QCOMPARE(data(sim), raw("\x01\0\0\0") + QByteArray(40, '\0'));
        QCOMPARE(data(target), QByteArray(44, '\0'));
    }

    // The separator stays part of the folder, and a drive's colon counts as one when no slash
    // follows. A bare file name gives an empty folder.
    void TheRememberedFolderEndsAtTheLastSeparator_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("slash") << "/tmp/a/blinky.dr2"
                               << "/tmp/a/";
        QTest::newRow("backslash") << "C:\\Projects\\x.dr2"
                                   << "C:\\Projects\\";
        QTest::newRow("drive only") << "C:x.dr2"
                                    << "C:";
        QTest::newRow("no separator") << "x.dr2"
                                      << "";
    }
    void TheRememberedFolderEndsAtTheLastSeparator() {
        QFETCH(QString, path);
        QTEST(folder_of(path), "folder");
    }
};

// No application object is created, since the builders need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(ProjectRequestsTest)
#include "project_requests_test.moc"

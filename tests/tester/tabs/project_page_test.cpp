// The Project page clicked: its validation messages with beep and focus,
// what each button posts, the option combo, the remembered project folder,
// and the build output shown line by line and then whole.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <memory>

#include "dialog_layer/file_dialog.h"
#include "page_fixture.h"
#include "project_page.h"
#include "request_bytes.h"

using namespace rako::tester;
using namespace rako::tester::test;

namespace {
using P = CProjectDlg;

// One entry to make before the click: the id of a line edit and the text that Type() puts in it.
struct FieldText {
    int id;
    const char* text;
};
}  // namespace

// Lets a vector of fields travel through a test data column, which stores its values by meta type.
// The macro has to stand outside any namespace and before the first use of the column.
Q_DECLARE_METATYPE(std::vector<FieldText>)

class ProjectPageTest : public QObject {
    Q_OBJECT
    PageContext context_;
    // Made anew for each test, while context_ is shared by all of them; context_ is declared first
    // and so is destroyed last.
    std::unique_ptr<CProjectDlg> page_;
    std::unique_ptr<PostedRequests> posted_;
    std::unique_ptr<Prompts> prompts_;

    // Neither setText() here nor click() in Click() moves the keyboard focus, so a focus found
    // elsewhere afterwards was moved by the page.
    void Type(int id, const QString& text) { page_->ControlAs<QLineEdit>(id)->setText(text); }
    void Click(int id) { page_->ControlAs<QPushButton>(id)->click(); }
    QComboBox* Options() const { return page_->ControlAs<QComboBox>(P::kOptionList); }

  private slots:
    void init() {
        page_ = std::make_unique<CProjectDlg>(nullptr, context_.context);
        page_->Create();
        page_->show();
        // Installed after the page is created and shown, so records holds only what is posted from
        // here on.
        posted_ = std::make_unique<PostedRequests>(context_.context);
        prompts_ = std::make_unique<Prompts>();
    }
    // The handlers are taken out before the page is destroyed, in the reverse order of init().
    void cleanup() {
        prompts_.reset();
        posted_.reset();
        page_.reset();
        // The handler set by the load test refers to local variables of that test. Clearing it
        // here, where even a failed test arrives, keeps it from being called after they are gone.
        set_file_dialog_handler({});
    }

    // Yields 11 rows: 5 for a blank group, 2 for a missing file name, and 2 each for a missing
    // target and for a file without a group.
    void ValidationMessages_data() {
        QTest::addColumn<std::vector<FieldText>>("fields");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("beep");
        using F = std::vector<FieldText>;
        for (int button : {P::kAddGroupButton, P::kDeleteGroupButton, P::kEnumFilesButton, P::kAddFileButton,
                           P::kDeleteFileButton}) {
            // Three spaces count as no name. The file name is filled in, so the missing group is
            // the sole reason for the refusal. The casts to int are needed because a value's type
            // has to match its column exactly.
            QTest::addRow("no group, button %d", button)
                << F{{P::kGroupNameBox, "   "}, {P::kFileNameBox, "f.c"}} << button << "No group name specified!"
                << int(P::kGroupNameBox) << true;
        }
        for (int button : {P::kAddFileButton, P::kDeleteFileButton}) {
            // The group is valid here, which lets the check get as far as the file name.
            QTest::addRow("no file, button %d", button) << F{{P::kGroupNameBox, "Source"}} << button
                                                        << "No file name specified!" << int(P::kFileNameBox) << true;
        }
        for (int button : {P::kReadOptionButton, P::kWriteOptionButton}) {
            // The option group is filled in but does not make up for a blank target.
            QTest::addRow("no target, button %d", button)
                << F{{P::kTargetBox, "  "}, {P::kOptionGroupBox, "G"}} << button
                << "At least the target name is required !" << int(P::kTargetBox) << true;
            // The focus goes to the empty group box, the field to be completed, and not to the
            // file box that holds the text.
            QTest::addRow("file without group, button %d", button)
                << F{{P::kTargetBox, "T"}, {P::kOptionFileBox, "main.c"}} << button
                << "File name specified without a group name!" << int(P::kOptionGroupBox) << true;
        }
    }
    void ValidationMessages() {
        QFETCH(std::vector<FieldText>, fields);
        QFETCH(int, button);
        QFETCH(int, focus);
        QFETCH(bool, beep);
        // No row expects the focus here, so finding it on the expected field proves that the page
        // moved it.
        page_->Control(P::kBuildOutputBox)->setFocus();
        for (const FieldText& field : fields) Type(field.id, QString::fromLatin1(field.text));
        Click(button);
        QCOMPARE(prompts_->shown.size(), size_t(1));
        QTEST(prompts_->shown[0].text, "message");
        // Counts the beeps at the moment the message appeared, so a beep that came after the
        // message would fail.
        QCOMPARE(prompts_->shown[0].beeps_before, beep ? 1 : 0);
        // focusWidget() reports the page's own focus child, so the check does not depend on the
        // window being active.
        QCOMPARE(page_->focusWidget(), page_->Control(focus));
        QVERIFY(posted_->records.empty());
    }

    void MemoryRangesAreReadOnly() {
        Type(P::kTargetBox, QStringLiteral("Blinky Simulator"));
        // Item 10 is the memory ranges option, as the OPT_MEMRANGES word posted by the read below
        // shows.
        Options()->setCurrentIndex(10);
        page_->Control(P::kTargetBox)->setFocus();
        Click(P::kWriteOptionButton);
        QCOMPARE(prompts_->shown.size(), size_t(1));
        QCOMPARE(prompts_->shown[0].text, QStringLiteral("Memory ranges are Read-Only!"));
        // Unlike the validation messages, this refusal makes no sound and leaves the focus where
        // it was.
        QCOMPARE(prompts_->beeps, 0);
        QCOMPARE(page_->focusWidget(), page_->Control(P::kTargetBox));
        QVERIFY(posted_->records.empty());

        Click(P::kReadOptionButton);
        QCOMPARE(posted_->records.size(), size_t(1));
        // The first data word of an option request carries the option's code.
        QCOMPARE(read_word(posted_->records[0], 0), uint32_t(OPT_MEMRANGES));
    }

    void TheOptionComboOffersTwelveItemsTheFirstSelected() {
        QCOMPARE(Options()->count(), 12);
        QCOMPARE(Options()->currentIndex(), 0);
        // Positions are checked because the code to send follows from the selected index, not from
        // the text; moving an item would change which option is requested.
        QCOMPARE(Options()->itemText(6), QStringLiteral("C-Undefine"));
        QCOMPARE(Options()->itemText(7), QStringLiteral("A-Define"));
        QCOMPARE(Options()->itemText(11), QStringLiteral("Assigned Memory Ranges"));
        QVERIFY(Options()->isEditable());
    }

    void TextTypedIntoTheOptionComboSendsNoOption() {
        Type(P::kTargetBox, QStringLiteral("T"));
        Options()->setCurrentIndex(3);
        // Selecting the whole text makes the typed keys replace it instead of being added to it.
        Options()->lineEdit()->selectAll();
        QTest::keyClicks(Options()->lineEdit(), QStringLiteral("C-Include"));  // typed, even if it matches an item
        Click(P::kReadOptionButton);
        // Zero is sent although item 3 was selected before the typing: editing the text drops that
        // choice.
        QCOMPARE(read_word(posted_->records.at(0), 0), 0u);
        Options()->setCurrentIndex(4);  // choosing an item again selects it
        Click(P::kReadOptionButton);
        // The index alone decides again: item 4 is sent as OPT_AINCL.
        QCOMPARE(read_word(posted_->records.at(1), 0), uint32_t(OPT_AINCL));
    }

    void ButtonsPostTheirFieldsAsBuilt() {
        // The outer spaces are deliberate: a name that is more than blanks passes validation and
        // has to be posted exactly as typed, not trimmed.
        Type(P::kGroupNameBox, QStringLiteral("  My Group "));
        Type(P::kFileNameBox, QStringLiteral("src/a b.c"));
        Type(P::kTargetBox, QStringLiteral("T"));
        Type(P::kOptionGroupBox, QStringLiteral("G"));
        Type(P::kOptionFileBox, QStringLiteral("F"));
        Type(P::kOptionStringBox, QStringLiteral("-O2"));
        Options()->setCurrentIndex(8);
        // The clicks run in the same order as the expected table below, since the records are
        // compared with it by position.
        for (int button : {P::kAddGroupButton, P::kDeleteGroupButton, P::kEnumFilesButton, P::kAddFileButton,
                           P::kDeleteFileButton, P::kReadOptionButton, P::kWriteOptionButton}) {
            Click(button);
        }
        const QString group = QStringLiteral("  My Group "), file = QStringLiteral("src/a b.c");
        // The last value is the combo index selected above, not an option code.
        const OptionFields fields{QStringLiteral("T"), QStringLiteral("G"), QStringLiteral("F"), QStringLiteral("-O2"),
                                  8};
        const ProjectRequest expected[] = {
            group_request(PRJ_ADD_GROUP, -1, group),
            group_request(PRJ_DEL_GROUP, -1, group),
            enum_files_request(-1, group),
            file_request(PRJ_ADD_FILE, -1, group, file),
            file_request(PRJ_DEL_FILE, -1, group, file),
            option_request(false, -1, fields),
            option_request(true, -1, fields),
        };
        // Comparing the sizes first ends the test on a mismatch, so the loop cannot index past the
        // posted records.
        QCOMPARE(posted_->records.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            const RequestRecord& want = std::get<RequestRecord>(expected[i]);
            QCOMPARE(posted_->records[i].command, want.command);
            // The page has no connection in this context, and its requests carry the handle -1.
            QCOMPARE(posted_->records[i].handle, -1);
            QCOMPARE(data(posted_->records[i]), data(want));
        }
        QVERIFY(prompts_->shown.empty());
    }

    void BuildRebuildAndCleanFetchTheOutputAfterwards() {
        Click(P::kBuildButton);
        Click(P::kRebuildButton);
        Click(P::kCleanButton);
        // Each click posts a pair: the build command, then a NULL_CMD that asks for the output. As
        // the two are queued in this order, the request for the output comes after the command.
        const std::vector<uint32_t> expected = {PRJ_BUILD, NULL_CMD, PRJ_REBUILD, NULL_CMD, PRJ_CLEAN, NULL_CMD};
        QCOMPARE(posted_->Codes(), expected);
        // The second record of each pair sits at the odd indexes 1, 3 and 5; its first word marks
        // it as the local request for the build output.
        for (size_t i = 1; i < expected.size(); i += 2)
            QCOMPARE(read_word(posted_->records[i], 0), uint32_t(LOCAL_BUILD_OUTPUT));
        // This includes the NULL_CMD records: their marker word is in the record but is not
        // counted as data to send.
        for (const RequestRecord& record : posted_->records) QCOMPARE(record.length, 0u);
    }

    void PlainButtonsPostTheirCommandWithoutData() {
        for (int button : {P::kDownloadButton, P::kActiveFilesButton, P::kEnumGroupsButton, P::kGetDebugTargetButton,
                           P::kCloseProjectButton}) {
            Click(button);
        }
        const std::vector<uint32_t> expected = {PRJ_FLASH_DOWNLOAD, PRJ_ACTIVE_FILES, PRJ_ENUM_GROUPS,
                                                PRJ_GET_DEBUG_TARGET, PRJ_CLOSE};
        QCOMPARE(posted_->Codes(), expected);
        for (const RequestRecord& record : posted_->records) QCOMPARE(record.length, 0u);
        Click(P::kUseSimButton);
        Click(P::kUseTargetButton);
        // The five clicks above filled records 0 to 4, so the simulator request is record 5 and
        // the target request record 6. They differ only in the flag: true selects the simulator,
        // false the target.
        QCOMPARE(data(posted_->records.at(5)), data(debug_target_request(-1, true)));
        QCOMPARE(data(posted_->records.at(6)), data(debug_target_request(-1, false)));
    }

    void CancelBuildPostsNothing() {
        Click(P::kCancelBuildButton);  // a direct library call
        QVERIFY(posted_->records.empty());
    }

    void LoadProjectOpensTheSecondDialogInTheFirstProjectsFolder() {
        std::vector<FileOpenRequest> asked;
        // One answer per dialog, in order; nullopt stands for a cancelled one.
        std::vector<std::optional<QString>> answers = {QStringLiteral("/tmp/one/blinky.dr2"), std::nullopt,
                                                       QStringLiteral("/tmp/two/x.mpw")};
        set_file_dialog_handler([&](const FileOpenRequest& request) {
            asked.push_back(request);
            // The request has just been stored, so the first call sees size 1 and takes answer 0.
            // A fourth dialog would make at() throw.
            return answers.at(asked.size() - 1);
        });
        Click(P::kLoadProjectButton);
        Click(P::kLoadProjectButton);  // cancelled: nothing posted, the folder kept
        Click(P::kLoadProjectButton);
        QCOMPARE(asked.size(), size_t(3));
        QCOMPARE(asked[0].title, QStringLiteral("Select Project File"));
        QCOMPARE(asked[0].filter,
                 QStringLiteral("Project Files (*.dr2 *.mpw)|*.dr2;*.mpw|Multi Project Workspaces (*.mpw)|*.mpw||"));
        // The folder is the chosen path up to and including its last slash: "/tmp/one/blinky.dr2"
        // gives "/tmp/one/".
        QCOMPARE(asked[1].initial_folder, QStringLiteral("/tmp/one/"));
        QCOMPARE(asked[2].initial_folder, QStringLiteral("/tmp/one/"));
        // Three clicks but two records, because the cancelled dialog posts nothing.
        QCOMPARE(posted_->records.size(), size_t(2));
        QCOMPARE(data(posted_->records[0]), data(load_request(-1, QStringLiteral("/tmp/one/blinky.dr2"))));
        QCOMPARE(data(posted_->records[1]), data(load_request(-1, QStringLiteral("/tmp/two/x.mpw"))));
        // The filter string alternates labels and patterns between bars and ends with two bars.
        // Its four parts make two pairs, of which name_filters() returns the labels.
        QCOMPARE(name_filters(asked[0].filter), QStringList({QStringLiteral("Project Files (*.dr2 *.mpw)"),
                                                             QStringLiteral("Multi Project Workspaces (*.mpw)")}));
    }

    void TypingLimits_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("group name") << int(P::kGroupNameBox) << 128;
        QTest::newRow("target") << int(P::kTargetBox) << 128;
        QTest::newRow("option group") << int(P::kOptionGroupBox) << 128;
        // This row is the file box of the option fields, not kFileNameBox.
        QTest::newRow("file name") << int(P::kOptionFileBox) << 256;
        QTest::newRow("option string") << int(P::kOptionStringBox) << 512;
    }
    void TypingLimits() {
        QFETCH(int, field);
        QTEST(page_->ControlAs<QLineEdit>(field)->maxLength(), "limit");
    }

    // The box keeps the last completed output while a build reports its
    // lines to the label; the build's end replaces the box's text whole.
    void TheBuildOutputIsKeptUntilTheBuildEndsThenReplacedWhole() {
        auto* label = page_->ControlAs<QLabel>(P::kBuildLineLabel);
        auto* box = page_->ControlAs<QPlainTextEdit>(P::kBuildOutputBox);
        QCOMPARE(label->text(), QString());  // "None" is replaced at once
        // The output arrives with a closing null character, which must not show up in the box.
        page_->ShowBuildOutput(QStringLiteral("first build\n") + QChar(u'\0'));

        page_->ShowBuildLine(QStringLiteral("Build target 'Blinky'"));
        page_->ShowBuildLine(QStringLiteral("compiling main.c..."));
        QCOMPARE(label->text(), QStringLiteral("compiling main.c..."));
        QCOMPARE(box->toPlainText(), QStringLiteral("first build\n"));
        // The box itself holds plain line feeds, while BuildOutputText() returns the same text
        // with CR LF line ends.
        QCOMPARE(page_->BuildOutputText(), QStringLiteral("first build\r\n"));

        page_->ShowBuildOutput(QStringLiteral("Build target 'Blinky'\ncompiling main.c...\nlinking...\n") +
                               QChar(u'\0'));
        QCOMPARE(page_->BuildOutputText(),
                 QStringLiteral("Build target 'Blinky'\r\ncompiling main.c...\r\nlinking...\r\n"));
        // Three lines that each end in a line feed make four blocks, the last one empty. Block
        // numbers start at 0, so number 2 below is the third line.
        QCOMPARE(box->document()->blockCount(), 4);
        QCOMPARE(box->document()->findBlockByNumber(2).text(), QStringLiteral("linking..."));
        QCOMPARE(label->text(), QStringLiteral("compiling main.c..."));  // the last line stays
    }

    // A long output reaches the box in slices, with the window's other
    // events handled in between; a newer output replaces one still filling.
    void ALongOutputFillsTheBoxWhileTheWindowRuns() {
        auto* box = page_->ControlAs<QPlainTextEdit>(P::kBuildOutputBox);
        QString output;
        // arg() replaces both %1 markers, so each line carries its own number twice, and a lost or
        // repeated slice would show in the final comparison.
        for (int i = 1; i <= 100000; ++i) output += QStringLiteral("src/many.c(%1): warning: line %1\n").arg(i);
        int ticks = 0;
        QTimer tick;
        // The counter can rise only when the event loop runs, so it shows whether other events get
        // their turn during the filling.
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(1);
        page_->ShowBuildOutput(QStringLiteral("an older build\n"));
        page_->ShowBuildOutput(output + QChar(u'\0'));
        // Straight after the call the box must still be incomplete, as the rest is added from the
        // event loop. The full text has 100000 line feeds and so 100001 blocks.
        QVERIFY(box->document()->blockCount() < 100001);
        QTRY_COMPARE_WITH_TIMEOUT(box->document()->blockCount(), 100001, 20000);
        QVERIFY2(ticks > 0, "timers ran while the box filled");
        // Also proves that nothing of the older build is left and that the closing null character
        // was dropped.
        QCOMPARE(box->toPlainText(), output);
        // Undo and redo have to be enabled once the filling is over.
        QVERIFY(box->document()->isUndoRedoEnabled());

        page_->ShowBuildOutput(output);
        page_->ShowBuildOutput(QStringLiteral("short\n"));
        // Runs the event loop long enough for a leftover slice of the replaced output to arrive,
        // if its filling had not been stopped.
        QTest::qWait(100);
        QCOMPARE(box->toPlainText(), QStringLiteral("short\n"));
    }
};

// The generated main() returns the number of failed tests, so zero means success.
QTEST_MAIN(ProjectPageTest)
#include "project_page_test.moc"

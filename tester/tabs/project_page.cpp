#include "project_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "dialog_layer/data_exchange.h"
#include "dialog_layer/file_dialog.h"
#include "dialog_layer/message_pump.h"
#include "page_support.h"

namespace rako::tester {

namespace {
using C = CProjectDlg;

constexpr ControlItem kControls[] = {
    {kNoId, ControlKind::GroupBox, "Build Control", 6, 2, 124, 67, kStyleNone},
    {C::kBuildButton, ControlKind::PushButton, "Build", 12, 16, 54, 14, kStyleNone},
    {C::kRebuildButton, ControlKind::PushButton, "Rebuild", 70, 16, 54, 14, kStyleNone},
    {C::kCancelBuildButton, ControlKind::PushButton, "Cancel Build", 12, 33, 54, 14, kStyleNone},
    {C::kCleanButton, ControlKind::PushButton, "Clean", 70, 33, 54, 14, kStyleNone},
    {C::kDownloadButton, ControlKind::PushButton, "Download", 12, 50, 54, 14, kStyleNone},
    {C::kActiveFilesButton, ControlKind::PushButton, "Active Files", 70, 50, 54, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Files and Groups", 136, 2, 260, 67, kStyleNone},
    {C::kEnumGroupsButton, ControlKind::PushButton, "Enum Groups", 142, 16, 60, 14, kStyleNone},
    {kNoId, ControlKind::Label, "Group:", 142, 36, 26, 8, kStyleNone},
    {C::kGroupNameBox, ControlKind::Edit, "", 170, 33, 96, 14, kStyleNone},
    {C::kAddGroupButton, ControlKind::PushButton, "Add", 270, 33, 30, 14, kStyleNone},
    {C::kDeleteGroupButton, ControlKind::PushButton, "Delete", 303, 33, 30, 14, kStyleNone},
    {C::kEnumFilesButton, ControlKind::PushButton, "Enum Files", 336, 33, 54, 14, kStyleNone},
    {kNoId, ControlKind::Label, "File:", 142, 53, 26, 8, kStyleNone},
    {C::kFileNameBox, ControlKind::Edit, "", 170, 50, 96, 14, kStyleNone},
    {C::kAddFileButton, ControlKind::PushButton, "Add", 270, 50, 30, 14, kStyleNone},
    {C::kDeleteFileButton, ControlKind::PushButton, "Delete", 303, 50, 30, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Component Options", 402, 2, 257, 114, kStyleNone},
    {kNoId, ControlKind::Label, "Target:", 408, 19, 36, 8, kStyleNone},
    {C::kTargetBox, ControlKind::Edit, "", 446, 16, 207, 14, kStyleNone},
    {kNoId, ControlKind::Label, "Group:", 408, 35, 36, 8, kStyleNone},
    {C::kOptionGroupBox, ControlKind::Edit, "", 446, 32, 207, 14, kStyleNone},
    {kNoId, ControlKind::Label, "Filename:", 408, 51, 36, 8, kStyleNone},
    {C::kOptionFileBox, ControlKind::Edit, "", 446, 48, 207, 14, kStyleNone},
    {kNoId, ControlKind::Label, "Option:", 408, 67, 36, 8, kStyleNone},
    {C::kOptionList, ControlKind::DropDownCombo, "", 446, 64, 207, 14, kStyleNone},
    {kNoId, ControlKind::GroupBox, "Option Data to Read/Write", 408, 80, 245, 32, kStyleNone},
    {kNoId, ControlKind::Label, "Option String:", 414, 97, 50, 8, kStyleNone},
    {C::kOptionStringBox, ControlKind::Edit, "", 466, 94, 113, 14, kStyleNone},
    {C::kWriteOptionButton, ControlKind::PushButton, "Write", 583, 94, 32, 14, kStyleNone},
    {C::kReadOptionButton, ControlKind::PushButton, "Read", 617, 94, 32, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Project Control", 6, 72, 124, 34, kStyleNone},
    {C::kLoadProjectButton, ControlKind::PushButton, "Load Project...", 12, 86, 54, 14, kStyleNone},
    {C::kCloseProjectButton, ControlKind::PushButton, "Close Project", 70, 86, 54, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Debug Control", 136, 72, 260, 34, kStyleNone},
    {C::kUseSimButton, ControlKind::PushButton, "Use Sim", 142, 86, 54, 14, kStyleNone},
    {C::kUseTargetButton, ControlKind::PushButton, "Use Target", 200, 86, 54, 14, kStyleNone},
    {C::kGetDebugTargetButton, ControlKind::PushButton, "Get Debug Target", 258, 86, 70, 14, kStyleNone},

    {kNoId, ControlKind::Label, "Build Output:", 6, 120, 50, 8, kStyleNone},
    {C::kBuildLineLabel, ControlKind::Label, "None", 60, 120, 599, 8, kStyleNone},
    {C::kBuildOutputBox, ControlKind::Edit, "", 6, 130, 653, 77, kMultiLine},
};
constexpr DialogTemplate kLayout{kProjectTemplate, "", kPageWidth, kPageHeight, kControls};

// Typing limits of the fields (the file name field keeps the platform's).
struct FieldLimit {
    int id;
    int characters;
};
constexpr FieldLimit kFieldLimits[] = {
    {C::kGroupNameBox, 128},  {C::kTargetBox, 128},       {C::kOptionGroupBox, 128},
    {C::kOptionFileBox, 256}, {C::kOptionStringBox, 512},
};

int control_for(ProjectField field) {
    switch (field) {
        case ProjectField::GroupName:
            return C::kGroupNameBox;
        case ProjectField::FileName:
            return C::kFileNameBox;
        case ProjectField::Target:
            return C::kTargetBox;
        case ProjectField::OptionGroup:
            return C::kOptionGroupBox;
        case ProjectField::None:
            break;
    }
    return kNoId;
}

constexpr char kLoadTitle[] = "Select Project File";
// Labels and patterns alternate between the bars, a semicolon joins the patterns of one entry, and
// a double bar ends the list.
constexpr char kLoadFilter[] = "Project Files (*.dr2 *.mpw)|*.dr2;*.mpw|Multi Project Workspaces (*.mpw)|*.mpw||";

// The folder of the last project chosen, for the next choice; not kept
// between runs.
QString& remembered_folder() {
    // Returned by reference, so OnLoadProject both reads and replaces it. It is empty until the
    // first choice, and all instances of the page share it.
    static QString folder;
    return folder;
}
}  // namespace

CProjectDlg::CProjectDlg(QWidget* parent, TesterContext& context) : CProjectPage(kLayout, parent, context) {
    output_fill_.setSingleShot(true);
    connect(&output_fill_, &QTimer::timeout, this, &CProjectDlg::FillOutputSlice);
}

void CProjectDlg::Exchange(DataExchange& dx) {
    dx.Text(kBuildOutputBox, build_output_);
    dx.Text(kBuildLineLabel, build_line_);
}

void CProjectDlg::OnInitDialog() {
    CProjectPage::OnInitDialog();
    for (const FieldLimit& limit : kFieldLimits) ControlAs<QLineEdit>(limit.id)->setMaxLength(limit.characters);
    auto* options = ControlAs<QComboBox>(kOptionList);
    for (int i = 0; i < int(kOptionItems.size()); ++i)
        options->insertItem(i, QString::fromLatin1(kOptionItems[size_t(i)].text));
    options->setCurrentIndex(0);
    auto* output = ControlAs<QPlainTextEdit>(kBuildOutputBox);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);

    on_clicked(*this, kBuildButton, [this] { PostBuild(PRJ_BUILD); });
    on_clicked(*this, kRebuildButton, [this] { PostBuild(PRJ_REBUILD); });
    on_clicked(*this, kCleanButton, [this] { PostBuild(PRJ_CLEAN); });
    on_clicked(*this, kCancelBuildButton, [this] { OnCancelBuild(); });
    on_clicked(*this, kDownloadButton, [this] { PostCommand(PRJ_FLASH_DOWNLOAD); });
    on_clicked(*this, kActiveFilesButton, [this] { PostCommand(PRJ_ACTIVE_FILES); });
    on_clicked(*this, kEnumGroupsButton, [this] { PostCommand(PRJ_ENUM_GROUPS); });
    on_clicked(*this, kGetDebugTargetButton, [this] { PostCommand(PRJ_GET_DEBUG_TARGET); });
    on_clicked(*this, kCloseProjectButton, [this] { PostCommand(PRJ_CLOSE); });
    on_clicked(*this, kAddGroupButton,
               [this] { Submit(group_request(PRJ_ADD_GROUP, CurrentHandle(), FieldText(kGroupNameBox))); });
    on_clicked(*this, kDeleteGroupButton,
               [this] { Submit(group_request(PRJ_DEL_GROUP, CurrentHandle(), FieldText(kGroupNameBox))); });
    on_clicked(*this, kAddFileButton, [this] {
        Submit(file_request(PRJ_ADD_FILE, CurrentHandle(), FieldText(kGroupNameBox), FieldText(kFileNameBox)));
    });
    on_clicked(*this, kDeleteFileButton, [this] {
        Submit(file_request(PRJ_DEL_FILE, CurrentHandle(), FieldText(kGroupNameBox), FieldText(kFileNameBox)));
    });
    on_clicked(*this, kEnumFilesButton,
               [this] { Submit(enum_files_request(CurrentHandle(), FieldText(kGroupNameBox))); });
    on_clicked(*this, kReadOptionButton, [this] { OnOption(false); });
    on_clicked(*this, kWriteOptionButton, [this] { OnOption(true); });
    on_clicked(*this, kLoadProjectButton, [this] { OnLoadProject(); });
    on_clicked(*this, kUseSimButton, [this] { PostRequest(debug_target_request(CurrentHandle(), true)); });
    on_clicked(*this, kUseTargetButton, [this] { PostRequest(debug_target_request(CurrentHandle(), false)); });
}

QString CProjectDlg::FieldText(int id) const { return control_text(*this, id); }

void CProjectDlg::PostCommand(uint32_t code) { PostRequest(command_request(code, CurrentHandle())); }

void CProjectDlg::PostBuild(uint32_t code) {
    const int32_t handle = CurrentHandle();
    PostRequest(command_request(code, handle));
    PostRequest(local_request(LOCAL_BUILD_OUTPUT, handle));
}

void CProjectDlg::Submit(const ProjectRequest& request) { rako::tester::submit(*this, request, control_for); }

// The command thread is inside the build call while a build runs, so the
// cancel cannot wait in its queue: the click makes the call at once. The
// window keeps handling notifications until it returns, because the
// cancel's trace entry waits for the traffic log, whose current writer may
// be the build sending a log line to this very window.
void CProjectDlg::OnCancelBuild() {
    const int32_t handle = CurrentHandle();
    run_while_pumping([handle] { RAKO_PRJ_BUILD_CANCEL(handle); });
}

void CProjectDlg::OnOption(bool write) {
    OptionFields fields;
    fields.target = FieldText(kTargetBox);
    fields.group = FieldText(kOptionGroupBox);
    fields.file = FieldText(kOptionFileBox);
    fields.option_string = FieldText(kOptionStringBox);
    fields.selection = combo_selection(*ControlAs<QComboBox>(kOptionList));
    Submit(option_request(write, CurrentHandle(), fields));
}

void CProjectDlg::OnLoadProject() {
    const std::optional<QString> path = get_open_file_name(
        this, {QString::fromLatin1(kLoadTitle), QString::fromLatin1(kLoadFilter), remembered_folder()});
    if (!path) return;
    remembered_folder() = folder_of(*path);
    PostRequest(load_request(CurrentHandle(), *path));
}

// The library hands the output over with its terminating zero; the text ends there.
void CProjectDlg::ShowBuildOutput(const QString& text) {
    build_output_ = text.left(text.indexOf(QChar(u'\0')));
    build_output_.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    auto* box = ControlAs<QPlainTextEdit>(kBuildOutputBox);
    output_fill_.stop();
    box->document()->setUndoRedoEnabled(false);
    box->clear();
    output_filled_ = 0;
    FillOutputSlice();
}

// The box takes the output in slices of lines, so that a long build's
// output (100,000 lines) does not keep the window from its timers and input
// for a fifth of a second; a short one is in the box at once.
void CProjectDlg::FillOutputSlice() {
    auto* box = ControlAs<QPlainTextEdit>(kBuildOutputBox);
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    QElapsedTimer clock;
    clock.start();
    while (output_filled_ < build_output_.size()) {
        qsizetype next = output_filled_;
        for (int lines = 0; lines < kOutputSliceLines && next < build_output_.size(); ++lines) {
            const qsizetype line_end = build_output_.indexOf(QLatin1Char('\n'), next);
            next = line_end < 0 ? build_output_.size() : line_end + 1;
        }
        end.insertText(build_output_.mid(output_filled_, next - output_filled_));
        output_filled_ = next;
        if (output_filled_ < build_output_.size() && clock.elapsed() >= kOutputSliceMs) {
            output_fill_.start();
            return;
        }
    }
    box->document()->setUndoRedoEnabled(true);
}

// Only the label changes: the box keeps the last completed output until the
// build's whole output replaces it.
void CProjectDlg::ShowBuildLine(const QString& line) {
    build_line_ = line;
    DataExchange dx(*this, DataExchange::Direction::ToControls);
    dx.Text(kBuildLineLabel, build_line_);
}

}  // namespace rako::tester

// The Project page: build, clean, cancel and download; groups and files;
// option items of a target, group or file; loading and closing a project;
// the debug target. It shows the whole output of the last completed build
// and, beside it, the latest line of a running one.
#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>

#include "project_requests.h"
#include "tab_pages.h"

namespace rako::tester {

class CProjectDlg : public CProjectPage {
    Q_OBJECT
  public:
    enum ControlId : int {
        kBuildButton = 1201,
        kRebuildButton = 1202,
        kCancelBuildButton = 1203,
        kCleanButton = 1204,
        kDownloadButton = 1205,
        kActiveFilesButton = 1206,
        kEnumGroupsButton = 1210,
        kGroupNameBox = 1211,
        kAddGroupButton = 1212,
        kDeleteGroupButton = 1213,
        kEnumFilesButton = 1214,
        kFileNameBox = 1215,
        kAddFileButton = 1216,
        kDeleteFileButton = 1217,
        kTargetBox = 1220,
        kOptionGroupBox = 1221,
        kOptionFileBox = 1222,
        kOptionList = 1223,
        kOptionStringBox = 1224,
        kWriteOptionButton = 1225,
        kReadOptionButton = 1226,
        kLoadProjectButton = 1230,
        kCloseProjectButton = 1231,
        kUseSimButton = 1235,
        kUseTargetButton = 1236,
        kGetDebugTargetButton = 1237,
        kBuildLineLabel = 1240,
        kBuildOutputBox = 1241,
    };

    CProjectDlg(QWidget* parent, TesterContext& context);

    void ShowBuildOutput(const QString& text) override;
    void ShowBuildLine(const QString& line) override;

    // The whole output of the last build ("\r\n" line ends) and the last line.
    const QString& BuildOutputText() const { return build_output_; }
    const QString& BuildLineText() const { return build_line_; }

  protected:
    void Exchange(DataExchange& dx) override;
    void OnInitDialog() override;

  private:
    void PostCommand(uint32_t code);
    void PostBuild(uint32_t code);
    void Submit(const ProjectRequest& request);
    void OnCancelBuild();
    void OnOption(bool write);
    void OnLoadProject();
    QString FieldText(int id) const;

    void FillOutputSlice();

    static constexpr int kOutputSliceLines = 500;
    static constexpr int kOutputSliceMs = 4;
    QString build_output_;
    QString build_line_;
    qsizetype output_filled_ = 0;  // characters of the output already in the box
    QTimer output_fill_;
};

}  // namespace rako::tester

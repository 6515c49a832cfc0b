/*
 * Describes a fixed layout with an icon, a name label and a default OK button, and hands it to
 * CDialog as a top-level dialog.
 */
#include "about_dialog.h"

namespace rako::tester {

namespace {
constexpr int kOkId = 1;
constexpr ControlItem kControls[] = {
    {kNoId, ControlKind::Icon, "", 7, 7, 21, 20, kStyleNone},
    {kNoId, ControlKind::Label, "RAKO Tester", 36, 8, 119, 8, kStyleNone},
    {kOkId, ControlKind::DefaultButton, "OK", 71, 34, 50, 14, kStyleNone},
};
constexpr DialogTemplate kLayout{CAboutDlg::kTemplateId, "About RAKO Tester", 189, 55, kControls};
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(kLayout, Role::TopLevel, parent) {
    // Without a parent the window icon stays unset.
    if (parent) setWindowIcon(parent->windowIcon());
}

}  // namespace rako::tester

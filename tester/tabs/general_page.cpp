#include "general_page.h"

#include <QPushButton>

#include "request_record.h"

namespace rako::tester {

namespace {
using C = CGeneralDlg;

// Four groups two by two; in "Window Control" Show and Hide stand on the
// left, Minimize, Maximize and Restore on the right.
constexpr ControlItem kControls[] = {
    {kNoId, ControlKind::GroupBox, "Window Control", 8, 8, 150, 70, kStyleNone},
    {C::kShowButton, ControlKind::PushButton, "Show", 18, 24, 60, 14, kStyleNone},
    {C::kHideButton, ControlKind::PushButton, "Hide", 18, 40, 60, 14, kStyleNone},
    {C::kMinimizeButton, ControlKind::PushButton, "Minimize", 88, 24, 60, 14, kStyleNone},
    {C::kMaximizeButton, ControlKind::PushButton, "Maximize", 88, 40, 60, 14, kStyleNone},
    {C::kRestoreButton, ControlKind::PushButton, "Restore", 88, 56, 60, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Application Control", 166, 8, 150, 70, kStyleNone},
    {C::kExitButton, ControlKind::PushButton, "Exit Dralo", 211, 24, 60, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Application Information", 8, 86, 150, 70, kStyleNone},
    {C::kLocalVersionButton, ControlKind::PushButton, "Local RAKO/DRWIRE Version", 18, 102, 130, 14, kStyleNone},
    {C::kRemoteVersionButton, ControlKind::PushButton, "Remote DRWIRE Version", 18, 118, 130, 14, kStyleNone},
    {C::kExtendedVersionsButton, ControlKind::PushButton, "Extended Versions", 18, 134, 130, 14, kDisabled},

    {kNoId, ControlKind::GroupBox, "Error Information", 166, 86, 150, 70, kStyleNone},
    {C::kLastErrorButton, ControlKind::PushButton, "Get Last Error", 211, 102, 60, 14, kStyleNone},
};
constexpr DialogTemplate kLayout{kGeneralTemplate, "", kPageWidth, kPageHeight, kControls};

template <uint32_t Code>
RequestRecord command(int32_t handle) {
    return command_request(Code, handle);
}
// The version query needs no connection: handle 0.
RequestRecord local_version(int32_t) { return local_request(LOCAL_VERSION, 0); }
RequestRecord last_error(int32_t handle) { return local_request(LOCAL_LAST_ERROR, handle); }

// The buttons that post one request for the current connection and nothing
// else. A request that cannot be posted is dropped without a word.
struct PlainButton {
    int id;
    RequestRecord (*request)(int32_t handle);
};
constexpr PlainButton kPlainButtons[] = {
    {C::kShowButton, command<GEN_SHOW>},
    {C::kHideButton, command<GEN_HIDE>},
    {C::kMinimizeButton, command<GEN_MINIMIZE>},
    {C::kMaximizeButton, command<GEN_MAXIMIZE>},
    {C::kRestoreButton, command<GEN_RESTORE>},
    {C::kRemoteVersionButton, command<GEN_GET_VERSION>},
    {C::kExtendedVersionsButton, command<GEN_GET_EXTVERSION>},
    {C::kLocalVersionButton, local_version},
    {C::kLastErrorButton, last_error},
};
}  // namespace

CGeneralDlg::CGeneralDlg(QWidget* parent, TesterContext& context) : CTabPage(kLayout, parent, context) {}

void CGeneralDlg::OnInitDialog() {
    CTabPage::OnInitDialog();
    for (const PlainButton& button : kPlainButtons) {
        connect(ControlAs<QPushButton>(button.id), &QPushButton::clicked, this,
                [this, make = button.request] { PostRequest(make(CurrentHandle())); });
    }
    connect(ControlAs<QPushButton>(kExitButton), &QPushButton::clicked, this, &CGeneralDlg::OnExitClicked);
}

// The command thread closes the connection with the terminate request, so
// the IDE is asked to exit first; the reconnect cycle then connects again as
// after a change of the connection settings. It starts whether or not the
// request could be posted.
void CGeneralDlg::OnExitClicked() {
    PostRequest(command_request(GEN_EXIT, CurrentHandle()));
    Context().StartReconnectCycle();
}

}  // namespace rako::tester

// The Connection page: the connection settings and the connection cycle.
// One second after start, and one second after every failed attempt or lost
// connection, it asks the command thread to open a connection; a click on
// the auto-start box or a new mode closes the connection and starts over.
#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>

#include "tab_pages.h"

namespace rako::tester {

class CConnectionDlg : public CTabPage {
    Q_OBJECT
  public:
    static constexpr int kTemplateId = 137;
    static constexpr int kConnectTimerMs = 1000;
    enum ControlId : int {
        kAutoStartBox = 1106,
        kCommandBox = 1004,
        kBrowseButton = 1095,
        kModeList = 1010,
        kPortBox = 1104,
    };

    CConnectionDlg(QWidget* parent, TesterContext& context);
    // Writes the connection settings as last committed from the controls.
    ~CConnectionDlg() override;

    // Closes the current connection and opens a new one a second later.
    void StartReconnectCycle();
    void StopConnectTimer() { connect_timer_.stop(); }
    bool ConnectTimerActive() const { return connect_timer_.isActive(); }

  protected:
    void Exchange(DataExchange& dx) override;
    void OnInitDialog() override;

  private:
    void OnAutoStartClicked();
    void OnModeChanged();
    void OnBrowseClicked();
    void OnConnectTimer();

    int32_t auto_start_ = 0;
    QString command_path_;
    int32_t mode_ = 0;
    int32_t port_ = 0;
    QTimer connect_timer_{this};  // a child, so that it can be found from outside
};

}  // namespace rako::tester

// What the command pages share: the connection their requests go to, the
// texts of their fields, button wiring, and how a refused request is shown.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <variant>

#include "dialog_layer/dialog.h"
#include "page_request.h"
#include "tab_pages.h"

namespace rako::tester {

// The text of the page's edit field, combo box or label.
QString control_text(const CDialog& page, int id);

// Runs action when the page's button is clicked.
void on_clicked(CDialog& page, int id, std::function<void()> action);

// Beeps when asked to, shows the message with the application's name as
// caption, then moves the focus to the control (none: it stays).
void show_refusal(CDialog& page, const char* message, bool with_beep, QWidget* focus);

// Posts the request, or shows its refusal with the focus in the control
// that control_for names for the refused field. True when it was posted.
template <class Field, class ControlFor>
bool submit(CTabPage& page, const PageRequest<Field>& request, ControlFor control_for) {
    if (const auto* record = std::get_if<RequestRecord>(&request)) return page.PostRequest(*record);
    const auto& refusal = std::get<Refusal<Field>>(request);
    show_refusal(page, refusal.message, refusal.beep, page.Control(control_for(refusal.focus)));
    return false;
}

}  // namespace rako::tester

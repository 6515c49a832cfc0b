#include "page_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "dialog_layer/message_box.h"

namespace rako::tester {

QString control_text(const CDialog& page, int id) {
    QWidget* control = page.Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return {};
}

void on_clicked(CDialog& page, int id, std::function<void()> action) {
    if (auto* button = page.ControlAs<QAbstractButton>(id))
        QObject::connect(button, &QAbstractButton::clicked, &page, std::move(action));
}

void show_refusal(CDialog& page, const char* message, bool with_beep, QWidget* focus) {
    if (with_beep) beep();
    show_message_box(&page, QString::fromUtf8(message));
    if (focus) focus->setFocus();
}

}  // namespace rako::tester

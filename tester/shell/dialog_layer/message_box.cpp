#include "dialog_layer/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace rako::tester {

namespace {
std::function<void(const QString&)>& handler() {
    static std::function<void(const QString&)> instance;
    return instance;
}
std::function<void()>& beep_handler() {
    static std::function<void()> instance;
    return instance;
}
}  // namespace

void show_message_box(QWidget* parent, const QString& text) {
    if (handler()) {
        handler()(text);
        return;
    }
    QMessageBox::warning(parent, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

void set_message_box_handler(std::function<void(const QString&)> replacement) { handler() = std::move(replacement); }

void beep() {
    if (beep_handler()) {
        beep_handler()();
        return;
    }
    QApplication::beep();
}

void set_beep_handler(std::function<void()> replacement) { beep_handler() = std::move(replacement); }

}  // namespace rako::tester

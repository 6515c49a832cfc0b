#include "dialog_layer/data_exchange.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "dialog_layer/dialog.h"
#include "dialog_layer/message_box.h"

namespace rako::tester {

namespace {
QString text_of(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(control)) return text->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    return {};
}

void set_text_of(QWidget* control, const QString& value) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        text->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
    }
}
}  // namespace

bool parse_dialog_integer(const QString& text, int32_t& value) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok, 10);
    if (!ok || number < INT32_MIN || number > INT32_MAX) return false;
    value = static_cast<int32_t>(number);
    return true;
}

void DataExchange::Text(int id, QString& member) {
    QWidget* control = dialog_.Control(id);
    if (Skip() || !control) return;
    if (direction_ == Direction::ToControls) {
        set_text_of(control, member);
    } else {
        member = text_of(control);
    }
}

void DataExchange::Int(int id, int32_t& member) {
    QWidget* control = dialog_.Control(id);
    if (Skip() || !control) return;
    if (direction_ == Direction::ToControls) {
        set_text_of(control, QString::number(member));
        return;
    }
    int32_t value = 0;
    if (parse_dialog_integer(text_of(control), value)) {
        member = value;
        return;
    }
    ok_ = false;
    show_message_box(&dialog_, QString::fromLatin1(kEnterIntegerMessage));
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void DataExchange::Check(int id, int32_t& member) {
    auto* box = qobject_cast<QAbstractButton*>(dialog_.Control(id));
    if (Skip() || !box) return;
    if (direction_ == Direction::ToControls) {
        box->setChecked(member != 0);
    } else {
        member = box->isChecked() ? 1 : 0;
    }
}

void DataExchange::ListIndex(int id, int32_t& member) {
    auto* list = qobject_cast<QComboBox*>(dialog_.Control(id));
    if (Skip() || !list) return;
    if (direction_ == Direction::ToControls) {
        list->setCurrentIndex(member >= 0 && member < list->count() ? member : -1);
    } else {
        // A drop-down list shows no selection only for a member that names
        // no item; that member is kept as it is.
        const int32_t selected = combo_selection(*list);
        if (selected >= 0 || list->isEditable()) member = selected;
    }
}

}  // namespace rako::tester

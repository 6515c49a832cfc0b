#include "dialog_layer/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "dialog_layer/data_exchange.h"
#include "dialog_layer/fonts.h"

namespace rako::tester {

namespace {
Qt::Alignment alignment_of(unsigned style) {
    if (style & kCentered) return Qt::AlignHCenter | Qt::AlignTop;
    if (style & kRightAligned) return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

// OK (1) and Cancel (2) end a dialog as Enter and Escape do.
constexpr int kOkId = 1;
constexpr int kCancelId = 2;
void connect_dialog_buttons(const ControlItem& item, QWidget* control) {
    auto* button = qobject_cast<QPushButton*>(control);
    auto* dialog = qobject_cast<QDialog*>(control->parentWidget());
    if (!button || !dialog) return;
    if (item.id == kOkId) QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    if (item.id == kCancelId) QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
}

QWidget* make_edit(const ControlItem& item, QWidget* parent) {
    const QString text = QString::fromUtf8(item.text);
    if (item.style & kMultiLine) {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(item.style & kReadOnly);
        return edit;
    }
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(item.style & kReadOnly);
    if (item.style & kDigitsOnly) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    return edit;
}

// A combo box's "typed" mark: set when the user edits its text, cleared when
// an item is chosen.
constexpr char kTypedProperty[] = "rakoTyped";

QWidget* make_combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [combo] { combo->setProperty(kTypedProperty, true); });
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [combo] { combo->setProperty(kTypedProperty, false); });
    QObject::connect(combo, &QComboBox::activated, combo, [combo] { combo->setProperty(kTypedProperty, false); });
    return combo;
}

QWidget* make_list(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}
}  // namespace

int combo_selection(const QComboBox& combo) {
    if (combo.isEditable() && combo.property(kTypedProperty).toBool()) return -1;
    return combo.currentIndex();
}

CDialog::CDialog(const DialogTemplate& layout, Role role, QWidget* parent)
    : QDialog(parent), layout_(layout), role_(role), units_(dialog_font()) {
    setFont(dialog_font());
    if (role_ == Role::ChildPage) setWindowFlags(Qt::Widget);
}

CDialog::~CDialog() = default;

void CDialog::Create() {
    if (created_) return;
    created_ = true;
    if (layout_.caption && *layout_.caption) setWindowTitle(QString::fromUtf8(layout_.caption));
    // Top-level dialogs have no sizing border; pages take the tab's display area.
    if (role_ == Role::TopLevel) {
        setFixedSize(units_.X(layout_.width), units_.Y(layout_.height));
    } else {
        resize(units_.X(layout_.width), units_.Y(layout_.height));
    }
    for (const ControlItem& item : layout_.controls) {
        QWidget* control = CreateControl(item);
        if (!control) continue;
        QRect place = units_.Rect(item.x, item.y, item.width, item.height);
        // A drop-down list's height is that of its open list; closed it is one line high.
        if (item.kind == ControlKind::DropDownList)
            place.setHeight(std::min(place.height(), control->sizeHint().height()));
        control->setGeometry(place);
        control->setVisible(!(item.style & kHidden));
        control->setEnabled(!(item.style & kDisabled));
        if (item.style & kUnderneath) control->lower();
        connect_dialog_buttons(item, control);
        if (item.id != kNoId) {
            control->setObjectName(QStringLiteral("id%1").arg(item.id));
            control->setAccessibleDescription(QString::number(item.id));
            controls_.insert(item.id, control);
        }
    }
    OnInitDialog();
}

int CDialog::exec() {
    Create();
    return QDialog::exec();
}

QWidget* CDialog::CreateControl(const ControlItem& item) {
    const QString text = QString::fromUtf8(item.text ? item.text : "");
    switch (item.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text, this);
            label->setAlignment(alignment_of(item.style));
            label->setTextFormat(Qt::PlainText);
            if (item.style & kSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, this);
        case ControlKind::CheckBox:
            return new QCheckBox(text, this);
        case ControlKind::PushButton:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(text, this);
            // As in the platform's dialogs, Enter presses the button that has the focus.
            button->setAutoDefault(true);
            button->setDefault(item.kind == ControlKind::DefaultButton);
            return button;
        }
        case ControlKind::Edit:
            return make_edit(item, this);
        case ControlKind::DropDownList:
            return new QComboBox(this);
        case ControlKind::DropDownCombo:
            return make_combo(this);
        case ControlKind::ListBox:
            return make_list(this);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(this);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(this);
            icon->setPixmap(windowIcon().pixmap(units_.X(item.width), units_.Y(item.height)));
            return icon;
        }
        case ControlKind::Custom:
            return CreateCustomControl(item);
    }
    return nullptr;
}

void CDialog::MembersToControls() {
    DataExchange exchange(*this, DataExchange::Direction::ToControls);
    Exchange(exchange);
}

bool CDialog::ControlsToMembers() {
    DataExchange exchange(*this, DataExchange::Direction::ToMembers);
    Exchange(exchange);
    return exchange.Ok();
}

void CDialog::accept() {
    if (role_ == Role::TopLevel) QDialog::accept();
}

void CDialog::reject() {
    if (role_ == Role::TopLevel) QDialog::reject();
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
    if (role_ == Role::ChildPage) {
        event->ignore();
        return;
    }
    QDialog::contextMenuEvent(event);
}

}  // namespace rako::tester

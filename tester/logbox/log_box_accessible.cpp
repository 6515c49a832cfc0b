/*
 * Presents a log box to Qt's accessibility layer as a list with one item per log line. The
 * installed factory makes a LogBoxAccessible when Qt asks for a box's interface; child then
 * creates line objects on demand and registers them with Qt, keeping only their ids in lines_. A
 * line object holds a guarded box pointer and an index and looks up its text, place and state on
 * each query, so it turns invalid once the list no longer reaches its index.
 */
#include "log_box_accessible.h"

#include "rurudozs_log_box.h"

#include <QWidget>
#include <QWindow>

namespace {
// Qt offers an object's class names from the most derived upwards, so a subclass of the box is
// matched too; nullptr lets Qt go on to the next factory or class.
QAccessibleInterface* create_log_box_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(CRurudozSLOGBox::staticMetaObject.className()) && object && object->isWidgetType())
        return new LogBoxAccessible(static_cast<CRurudozSLOGBox*>(object));
    return nullptr;
}
}  // namespace

void install_log_box_accessibility() {
    static const bool kInstalled = [] {
        QAccessible::installFactory(create_log_box_accessible);
        return true;
    }();
    (void)kInstalled;
}

LogBoxAccessible::LogBoxAccessible(CRurudozSLOGBox* box) : QAccessibleWidget(box, QAccessible::List) {}

// Registration handed the line objects to Qt, so they are deleted by id here.
LogBoxAccessible::~LogBoxAccessible() {
    for (QAccessible::Id id : std::as_const(lines_)) QAccessible::deleteAccessibleInterface(id);
}

CRurudozSLOGBox* LogBoxAccessible::Box() const { return static_cast<CRurudozSLOGBox*>(widget()); }

int LogBoxAccessible::childCount() const { return Box()->GetCount(); }

QAccessibleInterface* LogBoxAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    const auto known = lines_.constFind(index);
    // An index that vanished and came back gets its old object again, which reads the new line.
    if (known != lines_.constEnd()) return QAccessible::accessibleInterface(*known);
    auto* line = new LogLineAccessible(Box(), index);
    lines_.insert(index, QAccessible::registerAccessibleInterface(line));
    return line;
}

int LogBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* line = dynamic_cast<const LogLineAccessible*>(child);
    return line && line->Box() == Box() && line->isValid() ? line->Index() : -1;
}

QAccessibleInterface* LogBoxAccessible::childAt(int x, int y) const {
    const CRurudozSLOGBox* box = Box();
    // ItemAt gives -1 below the last line, which child turns into nullptr.
    return child(box->ItemAt(box->viewport()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* LogBoxAccessible::focusChild() const {
    return Box()->hasFocus() ? child(Box()->GetCurrentEntry()) : nullptr;
}

LogLineAccessible::LogLineAccessible(CRurudozSLOGBox* box, int index) : box_(box), index_(index) {}

bool LogLineAccessible::isValid() const { return box_ && index_ < box_->GetCount(); }
QObject* LogLineAccessible::object() const { return nullptr; }

QWindow* LogLineAccessible::window() const { return box_ ? box_->window()->windowHandle() : nullptr; }

QAccessibleInterface* LogLineAccessible::parent() const {
    return box_ ? QAccessible::queryAccessibleInterface(box_.data()) : nullptr;
}

QAccessibleInterface* LogLineAccessible::child(int) const { return nullptr; }
int LogLineAccessible::childCount() const { return 0; }
int LogLineAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }
QAccessibleInterface* LogLineAccessible::childAt(int, int) const { return nullptr; }

QString LogLineAccessible::text(QAccessible::Text kind) const {
    if (!isValid()) return QString();
    switch (kind) {
        case QAccessible::Name:
            return box_->GetItemText(index_);
        case QAccessible::Description:
            return box_->GetItem(index_)->GetNumberText().trimmed();
        default:
            return QString();
    }
}

void LogLineAccessible::setText(QAccessible::Text, const QString&) {}

QRect LogLineAccessible::rect() const {
    if (!isValid()) return QRect();
    const QRect local = box_->GetItemRect(index_);
    return QRect(box_->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role LogLineAccessible::role() const { return QAccessible::ListItem; }

QAccessible::State LogLineAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.readOnly = true;
    state.selectable = true;
    // Marks all lines of the current entry: with an entry starting at item 4, item 6 has line
    // index 2, and 6 - 2 = 4 matches.
    const bool current = index_ - box_->GetItem(index_)->GetLineIndex() == box_->GetCurrentEntry();
    state.selected = current;
    state.focused = current && box_->hasFocus();
    const QRect local = box_->GetItemRect(index_);
    state.invisible = !box_->isVisible();
    // A line cut by an edge still counts as on screen.
    state.offscreen = local.bottom() < 0 || local.top() >= box_->viewport()->height();
    return state;
}

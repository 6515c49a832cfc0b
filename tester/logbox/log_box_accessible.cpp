#include "log_box_accessible.h"

#include "rurudozs_log_box.h"

#include <QWidget>
#include <QWindow>

namespace {
QAccessibleInterface* CreateLogBoxAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(CRurudozSLOGBox::staticMetaObject.className()) && object && object->isWidgetType())
        return new LogBoxAccessible(static_cast<CRurudozSLOGBox*>(object));
    return nullptr;
}
}  // namespace

void InstallLogBoxAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(CreateLogBoxAccessible);
        return true;
    }();
    (void)installed;
}

LogBoxAccessible::LogBoxAccessible(CRurudozSLOGBox* box) : QAccessibleWidget(box, QAccessible::List) {}

LogBoxAccessible::~LogBoxAccessible() {
    for (QAccessible::Id id : std::as_const(m_lines)) QAccessible::deleteAccessibleInterface(id);
}

CRurudozSLOGBox* LogBoxAccessible::Box() const { return static_cast<CRurudozSLOGBox*>(widget()); }

int LogBoxAccessible::childCount() const { return Box()->GetCount(); }

QAccessibleInterface* LogBoxAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    const auto known = m_lines.constFind(index);
    if (known != m_lines.constEnd()) return QAccessible::accessibleInterface(*known);
    auto* line = new LogLineAccessible(Box(), index);
    m_lines.insert(index, QAccessible::registerAccessibleInterface(line));
    return line;
}

int LogBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* line = dynamic_cast<const LogLineAccessible*>(child);
    return line && line->Box() == Box() && line->isValid() ? line->Index() : -1;
}

QAccessibleInterface* LogBoxAccessible::childAt(int x, int y) const {
    const CRurudozSLOGBox* box = Box();
    return child(box->ItemAt(box->viewport()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* LogBoxAccessible::focusChild() const {
    return Box()->hasFocus() ? child(Box()->GetCurrentEntry()) : nullptr;
}

LogLineAccessible::LogLineAccessible(CRurudozSLOGBox* box, int index) : m_box(box), m_nIndex(index) {}

bool LogLineAccessible::isValid() const { return m_box && m_nIndex < m_box->GetCount(); }
QObject* LogLineAccessible::object() const { return nullptr; }

QWindow* LogLineAccessible::window() const { return m_box ? m_box->window()->windowHandle() : nullptr; }

QAccessibleInterface* LogLineAccessible::parent() const {
    return m_box ? QAccessible::queryAccessibleInterface(m_box.data()) : nullptr;
}

QAccessibleInterface* LogLineAccessible::child(int) const { return nullptr; }
int LogLineAccessible::childCount() const { return 0; }
int LogLineAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }
QAccessibleInterface* LogLineAccessible::childAt(int, int) const { return nullptr; }

QString LogLineAccessible::text(QAccessible::Text kind) const {
    if (!isValid()) return QString();
    switch (kind) {
        case QAccessible::Name:
            return m_box->GetItemText(m_nIndex);
        case QAccessible::Description:
            return m_box->GetItem(m_nIndex)->GetNumberText().trimmed();
        default:
            return QString();
    }
}

void LogLineAccessible::setText(QAccessible::Text, const QString&) {}

QRect LogLineAccessible::rect() const {
    if (!isValid()) return QRect();
    const QRect local = m_box->GetItemRect(m_nIndex);
    return QRect(m_box->viewport()->mapToGlobal(local.topLeft()), local.size());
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
    const bool current = m_nIndex - m_box->GetItem(m_nIndex)->GetLineIndex() == m_box->GetCurrentEntry();
    state.selected = current;
    state.focused = current && m_box->hasFocus();
    const QRect local = m_box->GetItemRect(m_nIndex);
    state.invisible = !m_box->isVisible();
    state.offscreen = local.bottom() < 0 || local.top() >= m_box->viewport()->height();
    return state;
}

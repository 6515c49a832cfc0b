#include "trace_event.h"

#include <atomic>

namespace {
// Every entry object of the process, continuation lines included, takes the
// next number.
std::atomic<int> g_nextSequence{0};
}  // namespace

TraceEvent::TraceEvent(int lineCount)
    : m_nSequence(g_nextSequence.fetch_add(1, std::memory_order_relaxed)), m_nLineCount(lineCount) {}

QString TraceEvent::GetLineText(int) const { return QString(); }
QString TraceEvent::GetNumberText() const { return QString::number(m_nSequence) + QLatin1Char(' '); }
int TraceEvent::GetLineCount() const { return m_nLineCount; }
void TraceEvent::SetLineIndex(int index) { m_nLineIndex = index; }
int TraceEvent::GetLineIndex() const { return m_nLineIndex; }
int TraceEvent::GetEntryLineCount() const { return m_nLineCount; }

namespace {
QStringList SplitLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}
}  // namespace

TraceLines::TraceLines(const QString& text) : TraceLines(SplitLines(text)) {}
TraceLines::TraceLines(QStringList lines) : TraceEvent(static_cast<int>(lines.size())), m_lines(std::move(lines)) {}

QString TraceLines::GetLineText(int line) const {
    return line >= 0 && line < m_lines.size() ? m_lines[line] : QString();
}

QColor TraceMessage::GetColor() const { return QColor(255, 255, 255); }
QColor TraceComment::GetColor() const { return QColor(128, 255, 128); }
QColor TraceWarning::GetColor() const { return QColor(255, 92, 15); }
QColor TraceData::GetColor() const { return QColor(255, 128, 255); }
QColor TraceError::GetColor() const { return QColor(225, 19, 24); }
QColor TraceTrace::GetColor() const { return QColor(145, 145, 255); }

TraceExtended::TraceExtended(const TraceEvent& owner, const QString& line)
    : TraceEvent(1), m_owner(owner), m_line(line) {}

QColor TraceExtended::GetColor() const { return m_owner.GetColor(); }
QString TraceExtended::GetLineText(int) const { return m_line; }
int TraceExtended::GetEntryLineCount() const { return m_owner.GetLineCount(); }

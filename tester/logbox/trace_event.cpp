/*
 * Supplies the text, colour, number and line count of log entries. The text kinds cut their string
 * once, at construction, and hand out lines by index. A continuation line stores its one line
 * itself but asks its owner for colour and entry line count, so the owner must outlive it.
 */
#include "trace_event.h"

#include <atomic>

namespace {
// Every entry object of the process, continuation lines included, takes the
// next number.
std::atomic<int> g_next_sequence{0};
}  // namespace

// Relaxed order is enough, because only the uniqueness of the number matters and no other data is
// published through the counter.
TraceEvent::TraceEvent(int line_count)
    : sequence_(g_next_sequence.fetch_add(1, std::memory_order_relaxed)), line_count_(line_count) {}

QString TraceEvent::GetLineText(int) const { return QString(); }
QString TraceEvent::GetNumberText() const { return QString::number(sequence_) + QLatin1Char(' '); }
int TraceEvent::GetLineCount() const { return line_count_; }
void TraceEvent::SetLineIndex(int index) { line_index_ = index; }
int TraceEvent::GetLineIndex() const { return line_index_; }
int TraceEvent::GetEntryLineCount() const { return line_count_; }

namespace {
// For example, "a\n\nb\n" gives the two lines a and b.
QStringList split_lines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}
}  // namespace

TraceLines::TraceLines(const QString& text) : TraceLines(split_lines(text)) {}
// The base is initialised before lines_, so the size is read while the parameter still holds the
// lines.
TraceLines::TraceLines(QStringList lines) : TraceEvent(static_cast<int>(lines.size())), lines_(std::move(lines)) {}

QString TraceLines::GetLineText(int line) const { return line >= 0 && line < lines_.size() ? lines_[line] : QString(); }

QColor TraceMessage::GetColor() const { return QColor(255, 255, 255); }
QColor TraceComment::GetColor() const { return QColor(128, 255, 128); }
QColor TraceWarning::GetColor() const { return QColor(255, 92, 15); }
QColor TraceData::GetColor() const { return QColor(255, 128, 255); }
QColor TraceError::GetColor() const { return QColor(225, 19, 24); }
QColor TraceTrace::GetColor() const { return QColor(145, 145, 255); }

TraceExtended::TraceExtended(const TraceEvent& owner, const QString& line)
    : TraceEvent(1), owner_(owner), line_(line) {}

QColor TraceExtended::GetColor() const { return owner_.GetColor(); }
QString TraceExtended::GetLineText(int) const { return line_; }
// The base line count is 1 here, so the entry's total has to come from the owner.
int TraceExtended::GetEntryLineCount() const { return owner_.GetLineCount(); }

/*
 * Holds the log as a flat vector with one item per text line and paints the part the scroll bars
 * select. Each item knows its line index within its entry, so FirstItemOf can get from a line back
 * to the entry's first, and highlighting, key moves and removal build on that. Additions and
 * removals change the items and scroll ranges at once but put off painting: SuspendRedraw starts a
 * timer, and its timeout repaints and tells accessibility clients once for all changes made until
 * then. The scroll bars' values are the only record of the scroll position, so a range must be
 * updated before a new top is set.
 */
#include "rurudozs_log_box.h"

#include "log_box_accessible.h"
#include "log_font.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {
// Where the separator between number and text sits, left of the text column.
constexpr int kSeparatorOffset = 18;
// Slack beyond an added entry's first line, so a slightly longer line added
// later does not need a new scroll width at once.
constexpr int kExtentSlack = 100;
const QString kRemovedLine = QStringLiteral("...");
}  // namespace

CRurudozSLOGBox::CRurudozSLOGBox(QWidget* parent) : QAbstractScrollArea(parent) {
    install_log_box_accessibility();
    // Scroll bars always shown (disabled while there is nothing to scroll),
    // no pixels moved by the scroll area itself: every paint draws anew.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The right button does nothing here: not even the window's own menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

CRurudozSLOGBox::~CRurudozSLOGBox() = default;

QFont CRurudozSLOGBox::GetLogFont() const { return log_font_ ? *log_font_ : font(); }

void CRurudozSLOGBox::SetLogFont(const QString& face) {
    log_font_ = monospace_log_font(face, kLogFontPoints);
    // Zero makes Measure work out the column widths again for the new font.
    text_column_ = 0;
    Measure();
    RecomputeHorizontalExtent();
    viewport()->update();
}

void CRurudozSLOGBox::Measure() {
    const QFontMetrics metrics(GetLogFont());
    line_height_ = std::max(1, metrics.boundingRect(QRect(), Qt::TextExpandTabs, QStringLiteral("XYZ")).height());
    if (text_column_ == 0) {
        text_column_ = metrics.horizontalAdvance(QStringLiteral("00000000000"));
        extra_width_ = metrics.horizontalAdvance(QStringLiteral("000000000"));
    }
    horizontalScrollBar()->setSingleStep(std::max(1, metrics.averageCharWidth()));
    UpdateVerticalRange();
}

const TraceEvent* CRurudozSLOGBox::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items_[index].get() : nullptr;
}

QString CRurudozSLOGBox::GetItemText(int index) const {
    const TraceEvent* item = GetItem(index);
    return item ? item->GetLineText(item->GetLineIndex()) : QString();
}

// For an entry at items 10 to 12, item 12 has line index 2, so this gives 10. The index must lie
// inside the list.
int CRurudozSLOGBox::FirstItemOf(int index) const { return index - items_[index]->GetLineIndex(); }

// A title of two lines occupies items 0 and 1, so 2 is returned.
int CRurudozSLOGBox::FirstRemovable() const { return items_.empty() ? 0 : std::max(1, items_.front()->GetLineCount()); }

int CRurudozSLOGBox::GetCurrentEntry() const {
    if (items_.empty()) return -1;
    // Clamped, as removals can leave current_entry_ past the end.
    return FirstItemOf(std::clamp(current_entry_, 0, GetCount() - 1));
}

// Only moves the highlight; callers repaint. An index outside the list changes nothing, so
// ClearLog may call it on an empty log.
void CRurudozSLOGBox::SetCurrentEntry(int index) {
    if (index < 0 || index >= GetCount()) return;
    const int previous = GetCurrentEntry();
    current_entry_ = FirstItemOf(index);
    // A screen reader follows the current entry as the keys move it.
    if (current_entry_ != previous && hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current_entry_);
        QAccessible::updateAccessibility(&event);
    }
}

int CRurudozSLOGBox::GetTopIndex() const { return verticalScrollBar()->value(); }

void CRurudozSLOGBox::PlaceTop(int index) {
    placing_top_ = true;
    // setValue clips the index to the bar's range and calls scrollContentsBy before it returns,
    // which is why the flag is set around it.
    verticalScrollBar()->setValue(index);
    placing_top_ = false;
}

void CRurudozSLOGBox::SetTopIndex(int index) {
    PlaceTop(index);
    viewport()->update();
}

int CRurudozSLOGBox::GetItemsPerPage() const { return items_.empty() ? 0 : viewport()->height() / line_height_; }

QRect CRurudozSLOGBox::GetItemRect(int index) const {
    return QRect(0, (index - GetTopIndex()) * line_height_, viewport()->width(), line_height_);
}

int CRurudozSLOGBox::ItemAt(const QPoint& point) const {
    // Without this test -5 / 12 would round to 0 and name the top item for a point above the area.
    if (point.y() < 0 || point.y() >= viewport()->height()) return -1;
    const int index = GetTopIndex() + point.y() / line_height_;
    return index < GetCount() ? index : -1;
}

bool CRurudozSLOGBox::Overlaps(int index) const {
    const QRect rect = GetItemRect(index);
    return rect.bottom() >= 0 && rect.top() < viewport()->height();
}

void CRurudozSLOGBox::UpdateVerticalRange() {
    QScrollBar* bar = verticalScrollBar();
    const int per_page = viewport()->height() / line_height_;
    placing_top_ = true;
    // 30 items with 12 to a page give a range of 0 to 18. Shrinking it can move the value, hence
    // the flag.
    bar->setRange(0, std::max(0, GetCount() - per_page));
    placing_top_ = false;
    bar->setPageStep(std::max(1, per_page));
}

void CRurudozSLOGBox::SetHorizontalExtent(unsigned extent) {
    horizontal_extent_ = extent;
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    // Clipped to INT_MAX before the cast, which could turn a larger value negative. An extent of
    // 1000 in a width of 300 scrolls from 0 to 700.
    bar->setRange(0, std::max(0, static_cast<int>(std::min<unsigned>(extent, INT_MAX)) - width));
    bar->setPageStep(std::max(1, width));
}

// Measures every item, so that the width can shrink after removals; AddEntry only ever widens it.
void CRurudozSLOGBox::RecomputeHorizontalExtent() {
    const QFontMetrics metrics(GetLogFont());
    int widest = 0;
    for (int i = 0; i < GetCount(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(GetItemText(i)) + extra_width_ + text_column_);
    SetHorizontalExtent(static_cast<unsigned>(widest));
}

void CRurudozSLOGBox::SuspendRedraw() {
    // A running timer is not restarted, so under steady additions a repaint still comes about
    // kRedrawDelayMs after the first.
    if (redraw_suspended_) return;
    redraw_suspended_ = true;
    // The scroll bars change with every addition too: they wait as well.
    verticalScrollBar()->setUpdatesEnabled(false);
    horizontalScrollBar()->setUpdatesEnabled(false);
    redraw_timer_.start(kRedrawDelayMs, this);
}

void CRurudozSLOGBox::ResumeRedraw() {
    // A QBasicTimer repeats until it is stopped.
    redraw_timer_.stop();
    redraw_suspended_ = false;
    verticalScrollBar()->setUpdatesEnabled(true);
    horizontalScrollBar()->setUpdatesEnabled(true);
    viewport()->update();
    NotifyAccessibility();
}

void CRurudozSLOGBox::NotifyAccessibility() {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void CRurudozSLOGBox::AppendLines(std::unique_ptr<TraceEvent> entry) {
    // Stays valid through the move and through growth of items_, as only the pointer moves, not
    // the entry.
    const TraceEvent& owner = *entry;
    const int lines = owner.GetLineCount();
    entry->SetLineIndex(0);
    items_.push_back(std::move(entry));
    for (int k = 1; k < lines; ++k) {
        auto line = std::make_unique<TraceExtended>(owner, owner.GetLineText(k));
        line->SetLineIndex(k);
        items_.push_back(std::move(line));
    }
}

int CRurudozSLOGBox::AddEntry(std::unique_ptr<TraceEvent> entry) {
    if (!entry) return -1;
    SuspendRedraw();
    if (text_column_ == 0) Measure();
    const int lines = std::max(1, entry->GetLineCount());

    if (limit_active_) {
        // Makes room before adding. The break ends the loop once nothing but the title entry is
        // left, as FirstRemovable then lies past the end.
        while (GetCount() >= max_items_) {
            if (RemoveEntryAt(FirstRemovable()) < 0) break;
        }
    }
    // A multi-line entry added to a shorter list looks at the first item.
    const bool end_visible = items_.empty() || Overlaps(std::max(0, GetCount() - lines));

    // Copied now, since the next call gives the entry away.
    const QString first_line = entry->GetLineText(0);
    AppendLines(std::move(entry));
    UpdateVerticalRange();
    const int last = GetCount() - 1;

    // Follow the end while it is in view.
    if (end_visible && GetItemRect(last).bottom() + 1 >= viewport()->height()) {
        // PlaceTop clips the value: with 31 items after adding one line, 12 to a page and an old
        // top of 18, 20 is asked for and 19, the last page, is set.
        const int top = GetTopIndex() + lines;
        if (top < GetCount()) PlaceTop(top + 1);
    }

    // Only the first line is measured here, and the extent never shrinks on an addition.
    const int width = QFontMetrics(GetLogFont()).horizontalAdvance(first_line);
    const unsigned extent = static_cast<unsigned>(extra_width_ + text_column_ + width + kExtentSlack);
    if (extent > horizontal_extent_) SetHorizontalExtent(extent);
    return last;
}

// Takes out one item, the first line of the entry that holds index, and returns the new count. For
// an entry at items 4 to 6, index 5 turns items 5 and 6 into placeholders and erases item 4.
int CRurudozSLOGBox::RemoveEntryAt(int index) {
    if (index < 0 || index >= GetCount()) return -1;
    SuspendRedraw();
    const int first = FirstItemOf(index);
    const int lines = std::max(1, items_[first]->GetLineCount());
    const int top = GetTopIndex();

    // The other lines of the entry stay as placeholders until removed in turn.
    const int end = std::min(first + lines, GetCount());
    for (int k = first + 1; k < end; ++k) items_[k] = std::make_unique<TraceMessage>(kRemovedLine);
    items_.erase(items_.begin() + first);

    // The highlight stays on its entry as the items below it move up.
    if (current_entry_ > first) --current_entry_;
    UpdateVerticalRange();
    PlaceTop(top);
    return GetCount();
}

// Does not trim by itself; that is left to the next AddEntry or EnforceEntryLimit.
void CRurudozSLOGBox::SetEntryLimit() {
    limit_active_ = true;
    max_items_ = kEntryLimit;
}

void CRurudozSLOGBox::EnforceEntryLimit() {
    // max_items_ is INT_MAX until SetEntryLimit is called, so before that nothing is removed.
    limit_active_ = true;
    bool removed = false;
    while (GetCount() >= max_items_ && RemoveEntryAt(0) >= 0) removed = true;
    if (removed) RecomputeHorizontalExtent();
}

void CRurudozSLOGBox::ClearLog() {
    SetCurrentEntry(0);
    const int keep = FirstRemovable();
    while (GetCount() > keep) RemoveEntryAt(keep);
    RecomputeHorizontalExtent();
}

void CRurudozSLOGBox::paintEvent(QPaintEvent*) {
    QWidget* area = viewport();
    const qreal ratio = area->devicePixelRatioF();
    // In device pixels: an area of 400 x 300 at ratio 2 needs 800 x 600, while the painting below
    // still uses logical units.
    const QSize pixels = area->size() * ratio;
    if (offscreen_.size() != pixels) {
        offscreen_ = QImage(pixels, QImage::Format_RGB32);
        offscreen_.setDevicePixelRatio(ratio);
    }
    offscreen_.fill(Qt::black);
    {
        QPainter painter(&offscreen_);
        const int height = area->height();
        // The left edge moves out by the scroll value while the right edge stays at the
        // viewport's, so a highlight fills the row.
        QRect rect(QPoint(-horizontalScrollBar()->value(), 0), QPoint(area->width() - 1, line_height_ - 1));
        for (int i = GetTopIndex(); i < GetCount() && rect.top() < height; ++i) {
            DrawLine(painter, i, rect);
            rect.translate(0, line_height_);
        }
    }
    QPainter(area).drawImage(0, 0, offscreen_);
}

void CRurudozSLOGBox::DrawLine(QPainter& painter, int index, const QRect& rect) const {
    const TraceEvent* item = GetItem(index);
    if (!item) return;
    painter.setFont(GetLogFont());
    QColor text = item->GetColor();
    // Compares first items, so each line of the current entry is highlighted.
    if (FirstItemOf(index) == GetCurrentEntry()) {
        painter.fillRect(rect, kCurrentBackground);
        text = kCurrentText;
    }
    painter.setPen(text);
    constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextDontClip;
    painter.drawText(QRect(rect.left(), rect.top(), text_column_, rect.height()), kFlags, item->GetNumberText());
    painter.drawText(QRect(rect.left() + text_column_, rect.top(),
                           std::max(0, rect.right() - rect.left() - text_column_), rect.height()),
                     kFlags, GetItemText(index));
    painter.setPen(kSeparator);
    const int x = rect.left() + text_column_ - kSeparatorOffset;
    painter.drawLine(x, rect.top(), x, rect.bottom());
}

void CRurudozSLOGBox::KeyUp() {
    const int current = GetCurrentEntry();
    if (current <= 0) return;
    // current - 1 is the previous entry's last line; SetCurrentEntry goes from there to its first.
    SetCurrentEntry(current - 1);
    const int above = std::max(0, GetCurrentEntry() - 3);
    if (Overlaps(above))
        viewport()->update();
    else
        SetTopIndex(above);
}

void CRurudozSLOGBox::KeyDown() {
    const int current = GetCurrentEntry();
    if (current < 0) return;
    const int lines = std::max(1, items_[current]->GetLineCount());
    const int last = GetCount() - 1;
    if (current + lines - 1 >= last) return;
    SetCurrentEntry(current + lines);
    // With one-line entries in a long list, moving from 20 to 21 checks item 24. If that is out of
    // view with 12 to a page, the top becomes 24 - 12 = 12, which leaves 22 and 23 showing below
    // the entry.
    const int below = std::min(last, GetCurrentEntry() + lines + 2);
    if (Overlaps(below))
        viewport()->update();
    else
        SetTopIndex(below - GetItemsPerPage());
}

void CRurudozSLOGBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
            // Paging moves the view, not the current entry, and goes through scrollContentsBy, so
            // it is painted after the redraw delay.
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Home:
            if (!items_.empty()) {
                SetCurrentEntry(0);
                SetTopIndex(0);
            }
            break;
        case Qt::Key_End:
            if (!items_.empty()) {
                SetCurrentEntry(GetCount() - 1);
                SetTopIndex(GetCount() - 1);
            }
            break;
        case Qt::Key_Left:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Right:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Up:
            KeyUp();
            break;
        case Qt::Key_Down:
            KeyDown();
            break;
        default:
            event->ignore();
            return;
    }
    event->accept();
}

void CRurudozSLOGBox::ScrollLines(int lines) {
    const auto action = lines < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
    for (int i = 0; i < std::abs(lines); ++i) verticalScrollBar()->triggerAction(action);
}

void CRurudozSLOGBox::wheelEvent(QWheelEvent* event) {
    // One notch of any size scrolls the same five lines; a sideways wheel
    // is not a vertical scroll.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // A positive delta is a turn away from the user, which scrolls up.
    ScrollLines(delta > 0 ? -kWheelLines : kWheelLines);
    event->accept();
}

void CRurudozSLOGBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Qt passes on the viewport's mouse events in viewport coordinates, as ItemAt expects. A click
    // below the last line gives -1 and leaves the current entry.
    const int index = ItemAt(event->position().toPoint());
    if (index >= 0) {
        SetCurrentEntry(index);
        viewport()->update();
    }
    event->accept();
}

void CRurudozSLOGBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateVerticalRange();
    // The extent is unchanged, but the range depends on the new width.
    SetHorizontalExtent(horizontal_extent_);
}

void CRurudozSLOGBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == redraw_timer_.timerId())
        ResumeRedraw();
    else
        QAbstractScrollArea::timerEvent(event);
}

// Qt calls this when a bar's value changes. The base version is not called, as paintEvent reads
// the bars itself.
void CRurudozSLOGBox::scrollContentsBy(int dx, int dy) {
    // A user's vertical scroll holds redraw back like an addition; a
    // horizontal one shows at once.
    if (dy != 0 && !placing_top_) SuspendRedraw();
    if (dx != 0) viewport()->update();
}

// AddEntry touches widgets, so call this on the GUI thread, where the box cannot go away between
// the test and the call.
int add_entry(const QPointer<CRurudozSLOGBox>& box, std::unique_ptr<TraceEvent> entry) {
    return box ? box->AddEntry(std::move(entry)) : -1;
}

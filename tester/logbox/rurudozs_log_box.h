// The tester's message log: entries of several kinds in their own colours on
// black, one list item per text line, every line numbered, the current entry
// highlighted, arrow keys moving between entries, at most 500 items once the
// limit is on, and redraw held back during bursts of additions so that a
// burst is painted once, through one off-screen image.
#pragma once

#include "trace_event.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QPointer>

#include <climits>
#include <memory>
#include <optional>
#include <vector>

class CRurudozSLOGBox : public QAbstractScrollArea {
    Q_OBJECT

  public:
    static constexpr int kEntryLimit = 500;
    static constexpr int kRedrawDelayMs = 100;
    static constexpr int kWheelLines = 5;
    static constexpr int kLogFontPoints = 8;
    static inline const QColor kCurrentBackground{0, 0, 128};
    static inline const QColor kCurrentText{255, 255, 0};
    static inline const QColor kSeparator{255, 255, 255};

    explicit CRurudozSLOGBox(QWidget* parent = nullptr);
    ~CRurudozSLOGBox() override;

    // Replaces the log font by the 8-point font of this face (where the face
    // is missing, a monospace face of the same size), re-measures, repaints.
    void SetLogFont(const QString& face);
    // Takes the entry and appends its lines; returns the index of the last
    // line added, or -1 (the entry is then deleted).
    int AddEntry(std::unique_ptr<TraceEvent> entry);
    // Switches trimming on with a maximum of 500 items.
    void SetEntryLimit();
    // Trims now.
    void EnforceEntryLimit();
    // Removes every entry but the first (the log's title line).
    virtual void ClearLog();
    // The log font if one was set, else the widget's font.
    virtual QFont GetLogFont() const;
    // Draws list item `index` into `rect` (one line high).
    virtual void DrawLine(QPainter& painter, int index, const QRect& rect) const;

    // The list as it stands.
    int GetCount() const { return static_cast<int>(items_.size()); }
    // The entry object of an item (a continuation line for the lines after
    // an entry's first), or nullptr outside the list.
    const TraceEvent* GetItem(int index) const;
    // The text an item shows (without its number).
    QString GetItemText(int index) const;
    int GetTopIndex() const;
    // Scrolls so that `index` is the top item (as far as the list allows)
    // and repaints at once.
    void SetTopIndex(int index);
    // The first item of the current entry, -1 for an empty list.
    int GetCurrentEntry() const;
    // Makes the entry that holds item `index` current.
    void SetCurrentEntry(int index);
    // Whole lines that fit the visible area.
    int GetItemsPerPage() const;
    int GetLineHeight() const { return line_height_; }
    int GetTextColumn() const { return text_column_; }
    unsigned GetHorizontalExtent() const { return horizontal_extent_; }
    bool IsRedrawSuspended() const { return redraw_suspended_; }
    // The item at a point of the visible area, or -1.
    int ItemAt(const QPoint& point) const;
    // Where item `index` lies in the visible area (possibly outside it).
    QRect GetItemRect(int index) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int RemoveEntryAt(int index);
    int FirstItemOf(int index) const;
    // The first item that trimming and clearing may remove: the one after
    // the title entry.
    int FirstRemovable() const;
    void AppendLines(std::unique_ptr<TraceEvent> entry);
    bool Overlaps(int index) const;
    void SuspendRedraw();
    void ResumeRedraw();
    void Measure();
    void UpdateVerticalRange();
    void SetHorizontalExtent(unsigned extent);
    // Moves the top index without repainting (the caller repaints or redraw
    // is suspended).
    void PlaceTop(int index);
    void RecomputeHorizontalExtent();
    void ScrollLines(int lines);
    void KeyUp();
    void KeyDown();
    void NotifyAccessibility();

    bool redraw_suspended_ = false;
    int line_height_ = 20;
    std::optional<QFont> log_font_;
    int text_column_ = 0;
    int extra_width_ = 0;
    unsigned horizontal_extent_ = 0;
    int current_entry_ = 0;
    bool limit_active_ = false;
    int max_items_ = INT_MAX;
    // Item i points to the entry object it shows; the box owns them all.
    std::vector<std::unique_ptr<TraceEvent>> items_;
    QBasicTimer redraw_timer_;
    // Set while the box itself moves the top index: that is no user scroll.
    bool placing_top_ = false;
    QImage offscreen_;
};

// Appends to a log box that may be gone already (a dialog being torn down):
// the entry is then deleted and -1 returned.
int add_entry(const QPointer<CRurudozSLOGBox>& box, std::unique_ptr<TraceEvent> entry);

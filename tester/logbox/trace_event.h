// The entries a log box shows: one message of one or more lines, a kind that
// sets its colour, and a sequence number. The first line of an entry is the
// entry object itself; every further line in a log box is a TraceExtended
// that refers back to it.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class TraceEvent {
  public:
    virtual ~TraceEvent() = default;
    TraceEvent(const TraceEvent&) = delete;
    TraceEvent& operator=(const TraceEvent&) = delete;

    virtual QColor GetColor() const = 0;
    virtual QString GetLineText(int line) const;
    // The sequence number in decimal followed by one blank.
    virtual QString GetNumberText() const;
    virtual int GetLineCount() const;
    virtual void SetLineIndex(int index);
    virtual int GetLineIndex() const;
    // The line count of the entry this line belongs to.
    virtual int GetEntryLineCount() const;

    int GetSequenceNumber() const { return sequence_; }

  protected:
    explicit TraceEvent(int line_count);

  private:
    int sequence_;
    int line_count_;
    int line_index_ = 0;
};

// The kinds that hold their own lines: the text is cut at every line feed,
// empty pieces are dropped (a carriage return stays part of its line). A text
// without any line becomes one empty line, so every entry can be drawn.
class TraceLines : public TraceEvent {
  public:
    QString GetLineText(int line) const override;

  protected:
    explicit TraceLines(const QString& text);

  private:
    explicit TraceLines(QStringList lines);
    QStringList lines_;
};

class TraceMessage : public TraceLines {
  public:
    explicit TraceMessage(const QString& text) : TraceLines(text) {}
    QColor GetColor() const override;
};

class TraceTrace : public TraceMessage {
  public:
    using TraceMessage::TraceMessage;
    QColor GetColor() const override;
};

class TraceComment : public TraceMessage {
  public:
    using TraceMessage::TraceMessage;
    QColor GetColor() const override;
};

class TraceError : public TraceLines {
  public:
    explicit TraceError(const QString& text) : TraceLines(text) {}
    QColor GetColor() const override;
};

class TraceWarning : public TraceLines {
  public:
    explicit TraceWarning(const QString& text) : TraceLines(text) {}
    QColor GetColor() const override;
};

class TraceData : public TraceLines {
  public:
    explicit TraceData(const QString& text) : TraceLines(text) {}
    QColor GetColor() const override;
};

// A continuation line: shows one line of its owner, in the owner's colour.
// The owner is not owned (the log box owns every entry object).
class TraceExtended : public TraceEvent {
  public:
    TraceExtended(const TraceEvent& owner, const QString& line);
    QColor GetColor() const override;
    QString GetLineText(int line) const override;
    int GetEntryLineCount() const override;

  private:
    const TraceEvent& owner_;
    QString line_;
};

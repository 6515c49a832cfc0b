// What assistive technology sees of a log box: a list whose items are the
// box's lines, each named by its text, so a screen reader or a UI-automation
// tool over the desktop's accessibility bus can read every line. The box's
// accessible description is its widget's (the dialog's layout id).
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class CRurudozSLOGBox;

// Registers the interface with Qt's accessibility; once per process is enough,
// further calls do nothing. Log boxes call it on construction.
void install_log_box_accessibility();

class LogBoxAccessible : public QAccessibleWidget {
  public:
    explicit LogBoxAccessible(CRurudozSLOGBox* box);
    ~LogBoxAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

  private:
    CRurudozSLOGBox* Box() const;
    // One registered interface per line asked for, kept until the box goes.
    mutable QHash<int, QAccessible::Id> lines_;
};

// One line of a log box, by its list index; reads the box as it is now.
class LogLineAccessible : public QAccessibleInterface {
  public:
    LogLineAccessible(CRurudozSLOGBox* box, int index);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    const CRurudozSLOGBox* Box() const { return box_; }
    int Index() const { return index_; }

  private:
    QPointer<CRurudozSLOGBox> box_;
    int index_;
};

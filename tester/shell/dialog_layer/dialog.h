// Dialogs made from their layout tables. CDialog creates and places every
// control of its template (dialog units through the dialog font), gives each
// control with an id that id as its accessible description, and moves data
// between the dialog's members and its controls through one binding list per
// dialog (Exchange), in either direction.
#pragma once

#include <QDialog>
#include <QHash>
#include <cstdint>

#include "dialog_layer/dialog_template.h"
#include "dialog_layer/dialog_units.h"

class QComboBox;

namespace rako::tester {

class DataExchange;

// The index of a combo box's selected item: -1 when none is selected or, for
// a DropDownCombo, when text has been typed into its edit field since.
int combo_selection(const QComboBox& combo);

class CDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Role { TopLevel, ChildPage };

    CDialog(const DialogTemplate& layout, Role role, QWidget* parent = nullptr);
    ~CDialog() override;

    // Creates the controls from the template and runs OnInitDialog; later
    // calls do nothing. exec() calls it first.
    void Create();
    bool IsCreated() const { return created_; }
    int exec() override;

    const DialogTemplate& Layout() const { return layout_; }
    const DialogUnits& Units() const { return units_; }
    // The control with that id, or null.
    QWidget* Control(int id) const { return controls_.value(id, nullptr); }
    template <class W>
    W* ControlAs(int id) const {
        return qobject_cast<W*>(Control(id));
    }

    // "Move the members into the controls" and "move the controls into the
    // members". The latter stops at the first control whose text does not
    // convert (after telling the user) and returns false.
    void MembersToControls();
    bool ControlsToMembers();

    // Child pages ignore Enter and Escape.
    void accept() override;
    void reject() override;

  protected:
    // A child page has no menu of its own: the right button there opens the
    // window's.
    void contextMenuEvent(QContextMenuEvent* event) override;

  protected:
    // The dialog's bindings of members to controls.
    virtual void Exchange(DataExchange&) {}
    // Controls of kind Custom; the dialog owns what it returns (as parent).
    virtual QWidget* CreateCustomControl(const ControlItem&) { return nullptr; }
    // The base initialisation moves the members into the controls.
    virtual void OnInitDialog() { MembersToControls(); }

  private:
    QWidget* CreateControl(const ControlItem& item);

    const DialogTemplate& layout_;
    Role role_;
    DialogUnits units_;
    QHash<int, QWidget*> controls_;
    bool created_ = false;
};

}  // namespace rako::tester

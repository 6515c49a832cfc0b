// One binding list per dialog, run in either direction. Moving controls into
// members stops at the first control that does not convert: the user is told
// ("Please enter an integer."), the control gets the focus, and the members
// after it keep their values.
#pragma once

#include <QString>
#include <cstdint>

namespace rako::tester {

class CDialog;

class DataExchange {
  public:
    enum class Direction { ToControls, ToMembers };
    DataExchange(CDialog& dialog, Direction direction) : dialog_(dialog), direction_(direction) {}

    // Line edits and static texts.
    void Text(int id, QString& member);
    // A decimal integer in an edit field.
    void Int(int id, int32_t& member);
    // Check boxes, stored as 0 or 1.
    void Check(int id, int32_t& member);
    // Drop-down lists and combos: the selected index, -1 for none (or typed
    // text). A member that names no item of a drop-down list leaves it
    // without a selection and is kept as it is.
    void ListIndex(int id, int32_t& member);

    bool Ok() const { return ok_; }

  private:
    bool Skip() const { return !ok_; }
    CDialog& dialog_;
    Direction direction_;
    bool ok_ = true;
};

// The integer-entry message.
inline constexpr char kEnterIntegerMessage[] = "Please enter an integer.";

// Reads a decimal integer as the dialog framework does: blanks around it,
// an optional sign, digits; false for anything else or outside 32 bits.
bool parse_dialog_integer(const QString& text, int32_t& value);

}  // namespace rako::tester

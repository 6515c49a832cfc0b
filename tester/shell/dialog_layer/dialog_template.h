// A dialog's layout as a table: every control with its id, kind, text, place
// and size in dialog units and its style notes. One helper (CDialog) creates
// and places the controls from it, so each dialog's layout reads as a table.
#pragma once

#include <span>

namespace rako::tester {

// Id of a control that the code never addresses (labels, group boxes).
inline constexpr int kNoId = -1;

enum class ControlKind {
    Label,  // static text
    GroupBox,
    CheckBox,  // automatic check box
    PushButton,
    DefaultButton,  // default push button
    Edit,
    DropDownList,   // combo box without an edit field
    DropDownCombo,  // combo box with an edit field; typed text is no selection
    ListBox,        // single-selection list with scroll bars
    ProgressBar,
    Icon,    // the application icon
    Custom,  // made by the dialog itself (tab container, log box)
};

// Style notes, combined with |.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kHidden = 1u << 0,
    kDisabled = 1u << 1,
    kReadOnly = 1u << 2,
    kDigitsOnly = 1u << 3,  // an edit that takes digits only
    kRightAligned = 1u << 4,
    kCentered = 1u << 5,
    kMultiLine = 1u << 6,   // a multi-line edit with scroll bars
    kUnderneath = 1u << 7,  // lies below the controls it overlaps
    kSunken = 1u << 8,      // a static text in a sunken frame
};

struct ControlItem {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    unsigned style;
};

struct DialogTemplate {
    int id;               // template number
    const char* caption;  // empty for child pages
    int width, height;    // dialog units
    std::span<const ControlItem> controls;
};

}  // namespace rako::tester

// Message boxes with the application's name as caption, and the beep.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace rako::tester {

// A modal box with the text and an OK button.
void show_message_box(QWidget* parent, const QString& text);

// Replaces the box by a function that receives its text (tests, which have
// nobody to press OK); an empty function restores the box.
void set_message_box_handler(std::function<void(const QString&)> handler);

void beep();
// Replaces the beep by a function (tests count beeps); an empty function
// restores it.
void set_beep_handler(std::function<void()> handler);

}  // namespace rako::tester

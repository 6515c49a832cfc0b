// Message boxes with the application's name as caption, and the beep.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace rako::tester {

// A modal box with the text and an OK button.
void ShowMessageBox(QWidget* parent, const QString& text);

// Replaces the box by a function that receives its text (tests, which have
// nobody to press OK); an empty function restores the box.
void SetMessageBoxHandler(std::function<void(const QString&)> handler);

void Beep();
// Replaces the beep by a function (tests count beeps); an empty function
// restores it.
void SetBeepHandler(std::function<void()> handler);

}  // namespace rako::tester

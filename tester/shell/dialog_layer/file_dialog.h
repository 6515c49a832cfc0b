// The file-open dialog. Filters are written as the dialog framework writes
// them: "Description|patterns|Description|patterns||", patterns separated by
// semicolons.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace rako::tester {

struct FileOpenRequest {
    QString title;
    QString filter;
    QString initial_folder;  // empty: the dialog's own choice
};

// A modal dialog for one existing file (the read-only box hidden, resizable);
// the chosen path, or nothing on Cancel.
std::optional<QString> get_open_file_name(QWidget* parent, const FileOpenRequest& request);

// Replaces the dialog by a function that answers it (tests); an empty
// function restores the dialog.
void set_file_dialog_handler(std::function<std::optional<QString>(const FileOpenRequest&)> handler);

// The framework's filter as the dialog's name filters: "Description (patterns)".
QStringList name_filters(const QString& filter);

}  // namespace rako::tester

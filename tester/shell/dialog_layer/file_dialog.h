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
    QString initialFolder;  // empty: the dialog's own choice
};

// A modal dialog for one existing file (the read-only box hidden, resizable);
// the chosen path, or nothing on Cancel.
std::optional<QString> GetOpenFileName(QWidget* parent, const FileOpenRequest& request);

// Replaces the dialog by a function that answers it (tests); an empty
// function restores the dialog.
void SetFileDialogHandler(std::function<std::optional<QString>(const FileOpenRequest&)> handler);

// The framework's filter as the dialog's name filters: "Description (patterns)".
QStringList NameFilters(const QString& filter);

}  // namespace rako::tester

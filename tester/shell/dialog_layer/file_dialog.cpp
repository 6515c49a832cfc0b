#include "dialog_layer/file_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace rako::tester {

namespace {
std::function<std::optional<QString>(const FileOpenRequest&)>& handler() {
    static std::function<std::optional<QString>(const FileOpenRequest&)> instance;
    return instance;
}
}  // namespace

QStringList name_filters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        // The description often repeats the patterns in parentheses; the dialog shows them once.
        QString description = parts[i];
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters;
}

std::optional<QString> get_open_file_name(QWidget* parent, const FileOpenRequest& request) {
    if (handler()) return handler()(request);
    QFileDialog dialog(parent, request.title, request.initial_folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(name_filters(request.filter));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

void set_file_dialog_handler(std::function<std::optional<QString>(const FileOpenRequest&)> replacement) {
    handler() = std::move(replacement);
}

}  // namespace rako::tester

#pragma once

#include <QStringList>
#include <string>
#include <vector>

class QWidget;

// The filter as Qt's name filters, one per entry: the description kept as written, then its
// patterns in parentheses, blank-separated (empty patterns dropped).
QStringList QtNameFilters(const std::string& filter);

// The open dialog: several files at once, resizable; the first filter entry selected.
class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    // The chosen names in the dialog's order; empty when cancelled.
    virtual std::vector<std::string> Execute(QWidget* owner, const std::string& filter,
                                             const std::string& initialDir) = 0;
};

class QtOpenFileDialog : public IOpenFileDialog {
public:
    std::vector<std::string> Execute(QWidget* owner, const std::string& filter,
                                     const std::string& initialDir) override;
};

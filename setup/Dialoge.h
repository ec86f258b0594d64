#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace korvelin {

// Builds a message box of this program: titled "Korvelin", a single OK button.
std::unique_ptr<QMessageBox> meldungsfenster(QWidget* eltern, const QString& text,
                                             QMessageBox::Icon symbol = QMessageBox::NoIcon);

// Runs a modal dialog and returns its result. While a test has set a hook, the dialog is
// handed to the hook instead, which answers it (clicks a button, accepts, rejects).
int dialogAusfuehren(QDialog& dialog);

using Dialoghaken = std::function<void(QDialog&)>;
// Test hook for every dialog that dialogAusfuehren runs; an empty hook shows dialogs again.
void setzeDialoghaken(Dialoghaken haken);

} // namespace korvelin

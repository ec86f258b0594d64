/*
 * Builds message boxes and runs modal dialogs, either on screen or through a replaceable hook kept
 * for the whole process.
 */
#include "setup/Dialoge.h"

#include <QDialog>

namespace korvelin {

namespace {

Dialoghaken& haken()
{
    // Created on first use, so the hook can be set regardless of the order in which static objects
    // are initialised.
    static Dialoghaken h;
    return h;
}

} // namespace

std::unique_ptr<QMessageBox> meldungsfenster(QWidget* eltern, const QString& text,
                                             QMessageBox::Icon symbol)
{
    auto box = std::make_unique<QMessageBox>(eltern);
    box->setWindowTitle(QStringLiteral("Korvelin"));
    box->setText(text);
    // Shows names and paths literally, even if they look like markup.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(symbol);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

int dialogAusfuehren(QDialog& dialog)
{
    if (haken()) {
        // A copy: the hook may replace itself while it answers.
        const Dialoghaken h = haken();
        h(dialog);
        return dialog.result();
    }
    return dialog.exec();
}

void setzeDialoghaken(Dialoghaken h)
{
    haken() = std::move(h);
}

} // namespace korvelin

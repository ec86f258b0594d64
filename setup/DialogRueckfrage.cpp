/*
 * Puts the questions of the results writer to the user as modal dialogs: a warning, a choice of
 * folder, and a confirmation before results are discarded. Each takes its parent from eltern() and
 * runs through dialogAusfuehren, so a test hook can answer in the user's place.
 */
#include "setup/DialogRueckfrage.h"

#include "setup/Dialoge.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>

namespace korvelin {

QWidget* DialogRueckfrage::eltern()
{
    // A modal dialog that is already open comes first, so that the new one belongs to it. With no
    // active window the result is null and the dialog has no parent.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void DialogRueckfrage::mitteilen(const QString& text)
{
    const auto box = meldungsfenster(eltern(), text, QMessageBox::Warning);
    dialogAusfuehren(*box);
}

std::optional<QString> DialogRueckfrage::ordnerWaehlen(const QString& vorschlag)
{
    QFileDialog dialog(eltern(), QStringLiteral("Ordner für die Ergebnisse wählen"), vorschlag);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialogAusfuehren(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList gewaehlt = dialog.selectedFiles();
    // The caller gets either a path with text in it or nothing, even if the dialog was accepted
    // without a selection.
    if (gewaehlt.isEmpty() || gewaehlt.first().isEmpty())
        return std::nullopt;
    return gewaehlt.first();
}

bool DialogRueckfrage::verwerfenBestaetigen(const QString& text)
{
    const auto box = meldungsfenster(eltern(), text, QMessageBox::Question);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Verwerfen"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Zurück"));
    // Discarding results must never be what a stray ENTER does.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    dialogAusfuehren(*box);
    // Only a click on "Verwerfen" confirms; a dialog that ends without a clicked button counts as
    // a refusal.
    return box->clickedButton() == box->button(QMessageBox::Yes);
}

} // namespace korvelin

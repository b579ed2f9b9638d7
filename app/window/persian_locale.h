#pragma once

#include <QFileDialog>
#include <QString>

class QCoreApplication;

namespace zarvel::app {

// The whole program in Persian, whatever the user's locale: Qt's own dialogs and buttons
// through Qt's Persian translation (qtbase_fa.qm, from Debian's qt6-translations-l10n), every
// window right to left, and numbers in Persian digits. Without the translation the dialogs of
// Qt stay in English, and standard error says why.
void usePersian(QCoreApplication& application);

// The options of the program's file dialogs: Qt's own, which speak Persian as the program
// does (a desktop's own dialog speaks the desktop's language), with the filters shown by their
// Persian names alone (their patterns would break the right-to-left line).
inline QFileDialog::Options persianFileDialog() {
    return QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
}

// A count in Persian digits: "۱۲".
QString persianNumber(long long n);

}  // namespace zarvel::app

#pragma once

#include <QDialog>

#include "app/core/reader_preferences.h"

class QCheckBox;
class QComboBox;

namespace zarvel::app {

// The reader's settings (Ctrl+Comma): the zoom pages start at, the size of their text, the
// theme (light, dark, as the desktop prefers) and whether the pages read go into the history.
// Persian, right to left.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(QWidget* parent, const ReaderPreferences& preferences);

    // What the dialog holds now.
    ReaderPreferences preferences() const;

private:
    ReaderPreferences start_;
    QComboBox* zoom_ = nullptr;
    QComboBox* fontSize_ = nullptr;
    QComboBox* theme_ = nullptr;
    QCheckBox* history_ = nullptr;
};

}  // namespace zarvel::app

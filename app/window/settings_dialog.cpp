#include "app/window/settings_dialog.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/window/page_zoom.h"
#include "app/window/reader_menu.h"

namespace zarvel::app {

namespace {

constexpr int kFontSizes[] = {0, 14, 16, 18, 20, 24};

// The entry whose value is nearest.
int nearest(const QComboBox& box, double value) {
    int best = 0;
    for (int i = 1; i < box.count(); ++i) {
        if (std::abs(box.itemData(i).toDouble() - value) <
            std::abs(box.itemData(best).toDouble() - value))
            best = i;
    }
    return best;
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, const ReaderPreferences& preferences)
    : QDialog(parent), start_(preferences) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("تنظیمات"));
    setLayoutDirection(Qt::RightToLeft);

    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("defaultZoom"));
    for (const double step : PageZoom::steps()) zoom_->addItem(percentText(step), step);
    zoom_->setCurrentIndex(nearest(*zoom_, preferences.defaultZoom));

    fontSize_ = new QComboBox(this);
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    for (const int size : kFontSizes) {
        fontSize_->addItem(size == 0 ? QStringLiteral("همان که صفحه‌ها دارند")
                                     : QLocale(QLocale::Persian, QLocale::Iran).toString(size) +
                                           QStringLiteral(" نقطه"),
                           size);
    }
    fontSize_->setCurrentIndex(nearest(*fontSize_, preferences.fontSize));

    theme_ = new QComboBox(this);
    theme_->setObjectName(QStringLiteral("theme"));
    theme_->addItem(QStringLiteral("روشن"), static_cast<int>(ReaderPreferences::Theme::Light));
    theme_->addItem(QStringLiteral("تیره"), static_cast<int>(ReaderPreferences::Theme::Dark));
    theme_->addItem(QStringLiteral("همانند میزکار"),
                    static_cast<int>(ReaderPreferences::Theme::Desktop));
    theme_->setCurrentIndex(theme_->findData(static_cast<int>(preferences.theme)));

    history_ = new QCheckBox(
        QStringLiteral("صفحه‌های خوانده در تاریخچه بمانند"), this);
    history_->setObjectName(QStringLiteral("keepHistory"));
    history_->setChecked(preferences.keepHistory);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("بزرگ‌نمایی آغازین:"), zoom_);
    form->addRow(QStringLiteral("اندازه متن صفحه‌ها:"), fontSize_);
    form->addRow(QStringLiteral("رنگ‌ها:"), theme_);
    form->addRow(history_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("تأیید"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("انصراف"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

ReaderPreferences SettingsDialog::preferences() const {
    ReaderPreferences p = start_;
    p.defaultZoom = zoom_->currentData().toDouble();
    p.fontSize = fontSize_->currentData().toInt();
    p.theme = static_cast<ReaderPreferences::Theme>(theme_->currentData().toInt());
    p.keepHistory = history_->isChecked();
    return p;
}

}  // namespace zarvel::app

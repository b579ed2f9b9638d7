#include "app/window/splash_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/window/persian_font.h"
#include "app/window/persian_locale.h"
#include "app/window/window_pictures.h"

namespace zarvel::app {

TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      picture_(new QLabel(this)),
      progress_(new QLabel(this)) {
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("Zarvel"));
    const QPixmap picture = windowPicture(QStringLiteral("splash.jpg"));
    picture_->setPixmap(picture);
    picture_->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture.size());

    // Below the picture's own "getting ready" line.
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setGeometry(0, 458, picture.width(), 20);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setFont(persianFont(11));
    progress_->setStyleSheet(QStringLiteral("color: #4f7fa8"));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::showProgress(const QString& table, std::uint64_t done, std::uint64_t total) {
    // The table's name last, so that it does not run into the numbers in the right-to-left line.
    progress_->setText(QStringLiteral("%1 از %2 رديف خوانده شد، جدول %3")
                           .arg(persianNumber(static_cast<long long>(done)),
                                persianNumber(static_cast<long long>(total)), table));
}

}  // namespace zarvel::app

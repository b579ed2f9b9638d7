#pragma once

#include <cstdint>

#include <QWidget>

class QLabel;

namespace zarvel::app {

// The splash window: borderless, centred, the size of its picture. While an Access file is read
// into the reader's own copy, it says how far the reading has got.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    TSplashForm();

    void showProgress(const QString& table, std::uint64_t done, std::uint64_t total);

private:
    QLabel* picture_;
    QLabel* progress_;
};

}  // namespace zarvel::app

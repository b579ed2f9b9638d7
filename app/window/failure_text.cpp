#include "app/window/failure_text.h"

#include "app/core/build_info.h"
#include "app/core/failure.h"

namespace zarvel::app {

namespace {

using Kind = Failure::Kind;

struct Words {
    const char* reason;
    const char* remedy;
};

// Left as written: clang-format counts the bytes of Persian text, not its characters, and would
// break these lines again at every run.
// clang-format off
Words wordsFor(Kind kind) {
    switch (kind) {
        case Kind::NotACollection:
            return {"آنچه باز شد مجموعه‌ای نیست که زارول بتواند نشان دهد.",
                    "مجموعه‌ای دیگر را باز کنید: پوشه‌ای که پرونده settings.ini دارد، "
                    "یا پرونده پایگاه داده‌ای که آن پرونده نامش را می‌برد."};
        case Kind::Settings:
            return {"پرونده تنظیمات این مجموعه (settings.ini) نیست، خوانده نمی‌شود "
                    "یا نامی در آن درست نیست.",
                    "پرونده settings.ini را درست کنید و زارول را دوباره باز کنید، "
                    "یا مجموعه‌ای دیگر را باز کنید. جزئیات می‌گوید کدام پرونده و کدام نام."};
        case Kind::Database:
            return {"پرونده پایگاه داده این مجموعه پیدا نشد یا خوانده نمی‌شود.",
                    "پرونده‌ای را که settings.ini نامش را می‌برد سر جایش بگذارید "
                    "و زارول را دوباره باز کنید، یا مجموعه‌ای دیگر را باز کنید."};
        case Kind::Damaged:
            return {"پرونده پایگاه داده این مجموعه آسیب دیده است.",
                    "نسخه‌ای سالم از آن را جای آن بگذارید، یا مجموعه‌ای دیگر را باز کنید. "
                    "زارول هرگز در پایگاه داده چیزی نمی‌نویسد."};
        case Kind::DamagedCache:
            return {"رونوشتی که زارول از این مجموعه ساخته بود آسیب دیده بود و پاک شد؛ "
                    "پایگاه داده خود مجموعه دست نخورده است.",
                    "زارول را دوباره باز کنید تا آن را از نو بسازد، یا مجموعه‌ای دیگر را باز کنید."};
        case Kind::Other:
            break;
    }
    return {"خطایی پیش آمد که زارول نمی‌تواند با آن ادامه دهد.",
            "زارول را دوباره باز کنید، یا مجموعه‌ای دیگر را باز کنید. اگر خطا باز هم پیش آمد، "
            "جزئیات را کپی کنید و همراه گزارش خطا بفرستید."};
}
// clang-format on

}  // namespace

FailureText failureText(std::exception_ptr failure) {
    Kind kind = Kind::Other;
    QString what;
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const Failure& f) {
        kind = f.kind();
        what = QString::fromUtf8(f.what());
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("a failure without a description");
    }
    const Words words = wordsFor(kind);
    return {QString::fromUtf8(words.reason), QString::fromUtf8(words.remedy),
            QStringLiteral("zarvel %1: %2").arg(QString::fromLatin1(build::kVersion), what)};
}

}  // namespace zarvel::app
